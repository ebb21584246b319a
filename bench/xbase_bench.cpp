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
    xb::Scanner scanner, ahead;
    ahead.SetReadAhead(true);  // as the report frame reads a list or yearly table with a core to spare
    struct Line {
      const char* what;
      std::vector<double> seconds, ratios;
      uint64_t rows = 0;
    };
    Line lines[] = {{"scanner, visitor", {}, {}, 0},
                    {"  with read-ahead", {}, {}, 0},
                    {"scanner, whole table", {}, {}, 0},
                    {"  with read-ahead", {}, {}, 0}};
    std::vector<double> raws;
    for (int i = 0; i < runs; ++i) {
      const double r = orv::bench::ReadRaw({table_path}).seconds;
      raws.push_back(r);
      auto time = [&](Line& line, auto&& work) {
        const double t = orv::bench::Time(work);
        line.seconds.push_back(t);
        line.ratios.push_back(t / r);
      };
      // Each matching row straight from the chunk read (a sum of one byte keeps the visit real).
      for (int k = 0; k < 2; ++k)
        time(lines[k], [&] {
          uint64_t visited = 0;
          (k ? ahead : scanner).ForEach(*table, &e, nullptr, [&](uint32_t, const uint8_t* rec) { visited += rec[1] != 0; });
          lines[k].rows = visited;
        });
      // The whole table kept, rows counted first (as the report frame reads a month).
      for (int k = 0; k < 2; ++k)
        time(lines[2 + k], [&] {
          xb::Scanner& s = k ? ahead : scanner;
          s.Select(*table, &e);
          lines[2 + k].rows = s.Count();
        });
    }
    const auto r = orv::bench::Summarize(raws);
    std::printf("raw read (anchor)    min %.3f s  median %.3f s\n", r.min, r.median);
    for (const Line& line : lines) {
      const auto t = orv::bench::Summarize(line.seconds), q = orv::bench::Summarize(line.ratios);
      std::printf("%-20s min %.3f s  median %.3f s  (%llu rows; %.2fx / %.2fx the raw read, min / median)\n", line.what,
                  t.min, t.median, static_cast<unsigned long long>(line.rows), q.min, q.median);
    }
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
