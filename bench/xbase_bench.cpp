// Table engine throughput on a sales-like table: filtered scan (the report scanner and the
// query), index build and indexed lookups, each beside reading the same file raw in the same run.
//   xbase_bench [folder] [rows] [runs]
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <vector>

#include "bench/support/bench_support.h"
#include "tools/sales_table.h"
#include "xbase/ntx.h"
#include "xbase/query.h"
#include "xbase/scan.h"
#include "xbase/table.h"

namespace {

using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point since) {
  return std::chrono::duration<double>(Clock::now() - since).count();
}

// Best of `runs` timings of `work`.
template <typename Work>
double Best(int runs, Work&& work) {
  double best = 1e300;
  for (int i = 0; i < runs; ++i) {
    auto t = Clock::now();
    work();
    best = std::min(best, Seconds(t));
  }
  return best;
}

double RawRead(const std::filesystem::path& path) {
  std::vector<char> buf(1 << 20);
  return Best(3, [&] {
    int fd = ::open(path.c_str(), O_RDONLY);
    uint64_t sum = 0;
    ssize_t n;
    while ((n = ::read(fd, buf.data(), buf.size())) > 0) sum += static_cast<unsigned char>(buf[static_cast<size_t>(n) - 1]);
    ::close(fd);
    if (sum == 1) std::puts("");  // keeps the loop from being optimised away
  });
}

}  // namespace

int main(int argc, char** argv) {
  namespace fs = std::filesystem;
  const fs::path folder = argc > 1 ? argv[1] : "/tmp/orv-bench";
  const uint32_t rows = argc > 2 ? static_cast<uint32_t>(std::strtoul(argv[2], nullptr, 10)) : 1000000;
  fs::create_directories(folder);
  const fs::path table_path = folder / ("SLS" + std::to_string(rows) + ".DBF");
  if (!fs::exists(table_path)) {
    auto t = Clock::now();
    orv::tools::WriteSalesTable(table_path, rows);
    std::printf("generated %u rows in %.2f s\n", rows, Seconds(t));
  }
  const double mb = static_cast<double>(fs::file_size(table_path)) / 1e6;
  const double raw = RawRead(table_path);
  std::printf("raw read             %8.3f s  %9.1f MB/s  %12.0f rows/s\n", raw, mb / raw, rows / raw);

  auto table = xb::Table::Open(table_path, xb::OpenMode::ReadOnly);
  const char* filter = "SESSION_NO >= 3000 AND PAY_TYPE <> 4 AND TOTAL > 100";
  {
    // The scanner as the reports use it: kept across runs, each run timed beside a raw read.
    const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 7;
    const xb::Expression e = xb::Expression::Compile(filter, table->fields(), table->codec());
    xb::Scanner scanner;
    std::vector<double> raws, visits, selects, visitRatios, selectRatios;
    uint64_t visited = 0;
    for (int i = 0; i < runs; ++i) {
      const double r = orv::bench::ReadRaw({table_path}).seconds;
      // Each matching row straight from the chunk read (a sum of one byte keeps the visit real).
      const double v = orv::bench::Time([&] {
        visited = 0;
        scanner.ForEach(*table, &e, nullptr, [&](uint32_t, const uint8_t* rec) { visited += rec[1] != 0; });
      });
      // The whole table kept, rows counted first (as the report frame reads a month).
      const double s = orv::bench::Time([&] { scanner.Select(*table, &e); });
      raws.push_back(r);
      visits.push_back(v);
      selects.push_back(s);
      visitRatios.push_back(v / r);
      selectRatios.push_back(s / r);
    }
    const auto r = orv::bench::Summarize(raws);
    std::printf("raw read (anchor)    min %.3f s  median %.3f s\n", r.min, r.median);
    const auto v = orv::bench::Summarize(visits), vq = orv::bench::Summarize(visitRatios);
    std::printf("scanner, visitor     min %.3f s  median %.3f s  (%llu rows; %.2fx / %.2fx the raw read, min / median)\n",
                v.min, v.median, static_cast<unsigned long long>(visited), vq.min, vq.median);
    const auto s = orv::bench::Summarize(selects), sq = orv::bench::Summarize(selectRatios);
    std::printf("scanner, whole table min %.3f s  median %.3f s  (%u rows; %.2fx / %.2fx the raw read, min / median)\n",
                s.min, s.median, scanner.Count(), sq.min, sq.median);
  }
  uint32_t matched = 0;
  const double scan = Best(3, [&] {
    xb::Query q(*table, filter);
    matched = q.Count();
  });
  std::printf("query, filtered      %8.3f s  %9.1f MB/s  %12.0f rows/s  (%u rows, %.2fx raw)\n", scan, mb / scan,
              rows / scan, matched, scan / raw);

  const fs::path index_path = folder / ("SLS" + std::to_string(rows) + ".NTX");
  const double build = Best(1, [&] { xb::NtxIndex::Build(*table, "BILL_NO", index_path); });
  std::printf("index build          %8.3f s  %9.1f MB/s  %12.0f rows/s  (%.2fx raw)\n", build, mb / build,
              rows / build, build / raw);

  auto index = xb::NtxIndex::Open(index_path, *table);
  table->AttachIndex(index);
  std::mt19937 rng(7);
  const int lookups = 10000;
  uint64_t found = 0;
  const uint64_t pages_before = index->pagesRead();
  auto t = Clock::now();
  for (int i = 0; i < lookups; ++i) {
    xb::Query q(*table, "BILL_NO = " + std::to_string(1 + rng() % rows));
    found += q.Count();
  }
  const double look = Seconds(t);
  std::printf("indexed lookups      %8.3f s  %12.0f lookups/s  %.1f pages/lookup  (%llu rows found)\n", look,
              lookups / look, static_cast<double>(index->pagesRead() - pages_before) / lookups,
              static_cast<unsigned long long>(found));
  return 0;
}
