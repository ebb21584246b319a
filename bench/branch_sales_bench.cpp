// Branch sales over a generated chain of 20 branches and 12 months, beside the raw read of the
// files it reads (the anchor, timed in the same run): the collection in this process, and the
// whole `run_report` process (start, collection, .xls and PDF export) as a child, warm and with
// the files dropped from the page cache; then the same over chains with twice and four times
// the checks, to see the cost grow linearly. Chains are generated once (without ledger) and kept.
//   branch_sales_bench [checks-per-day=270] [chain-folder-prefix=/tmp/orv-branch-sales] [runs=5]
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "bench/support/bench_runtime.h"
#include "bench/support/bench_support.h"
#include "bench/support/child_run.h"
#include "bench/support/opened_files.h"
#include "reports/core/collection_frame.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
namespace r = orv::reports;
namespace b = orv::bench;

namespace {

// Records of all monthly sales tables (what the collection scans).
uint64_t SalesRecords(const fs::path& chain) {
  uint64_t n = 0;
  for (const auto& e : fs::recursive_directory_iterator(chain / "Branches")) {
    std::string name = e.path().filename().string();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (name.rfind("SLS", 0) == 0 && name.size() == 11) n += xb::Table::Open(e.path(), xb::OpenMode::ReadOnly)->RecordCount();
  }
  return n;
}

struct Series {
  std::vector<double> raw, collect, process, collectRatio, processRatio;
  std::vector<double> serial, serialRatio;  // the collection reading one month at a time
};

void Print(const char* what, const std::vector<double>& seconds, const std::vector<double>& ratios) {
  const b::Stats s = b::Summarize(seconds), q = b::Summarize(ratios);
  std::printf("  %-28s min %7.3f s  median %7.3f s   %5.2fx / %5.2fx the raw read (min / median)\n", what, s.min,
              s.median, q.min, q.median);
}

struct Result {
  uint64_t records = 0;
  long checks = 0;
  Series warm;
};

Result Measure(const fs::path& chain, const std::string& runReport, int runs, bool cold) {
  const auto noZeroChecks = [](r::CriteriaWriter& w) { w.AddFlag(QLatin1String(r::kCritZeroChecks), false); };
  b::BenchRuntime program(chain, 1, noZeroChecks);
  r::TdmReport& report = program.report();
  int& threads = program.runtime().context().collectionThreads;
  const QDateTime from = program.from(), to = program.to();
  const b::ChildCommand child{{runReport, chain.string(), "--from", "2017-01-01", "--to", "2017-12-31", "--name",
                               "BranchSalesBench"}, {}};

  Result res;
  res.records = SalesRecords(chain);
  // "Warm" means warm: a chain left on disk since it was made would put a disk read into the
  // first run's anchor, and the run's buffers would still be growing. That first run names the
  // files the anchor reads.
  b::OpenedFiles watch(chain, {b::kReportsFolder});
  report.DisplayReport(false, r::kExportNothing, from, to, {});
  const std::vector<fs::path> files = watch.Stop();
  b::ReadRaw(files);
  for (int i = 0; i < runs; ++i) {
    const double raw = b::ReadRaw(files).seconds;
    threads = 0;  // sized to the machine
    const double collect = b::Time([&] { report.DisplayReport(false, r::kExportNothing, from, to, {}); });
    threads = 1;
    const double serial = b::Time([&] { report.DisplayReport(false, r::kExportNothing, from, to, {}); });
    threads = 0;
    const double process = b::RunChild(child).seconds;
    res.warm.raw.push_back(raw);
    res.warm.collect.push_back(collect);
    res.warm.serial.push_back(serial);
    res.warm.serialRatio.push_back(serial / raw);
    res.warm.process.push_back(process);
    res.warm.collectRatio.push_back(collect / raw);
    res.warm.processRatio.push_back(process / raw);
  }
  const b::RawRead bytes = b::ReadRaw(files);
  std::printf("%s: %llu sales rows, %.0f MB read (%d threads: the cores this process may run on)\n", chain.c_str(),
              static_cast<unsigned long long>(res.records), static_cast<double>(bytes.bytes) / 1e6, r::CollectionCores());
  Print("raw read, warm", res.warm.raw, std::vector<double>(res.warm.raw.size(), 1.0));
  Print("collection, warm", res.warm.collect, res.warm.collectRatio);
  Print("collection, one thread, warm", res.warm.serial, res.warm.serialRatio);
  Print("run_report process, warm", res.warm.process, res.warm.processRatio);

  if (cold) {
    Series c;
    for (int i = 0; i < runs; ++i) {
      if (!b::DropFromCache(files) || b::CachedBytes(files) != 0)
        std::printf("  (the page cache did not drop every file)\n");
      const double raw = b::ReadRaw(files).seconds;
      b::DropFromCache(files);
      const double process = b::RunChild(child).seconds;
      c.raw.push_back(raw);
      c.process.push_back(process);
      c.processRatio.push_back(process / raw);
    }
    Print("raw read, cold", c.raw, std::vector<double>(c.raw.size(), 1.0));
    Print("run_report process, cold", c.process, c.processRatio);
  }

  orv::data::MemDataset& data = report.tblData;
  for (int row = 0; row < data.RecordCount(); ++row)
    res.checks += data.ValueAt(row, data.FieldByName(QStringLiteral("Trans")).index()).toLongLong();
  std::printf("  %ld checks reported\n", res.checks);
  return res;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it is measured, also into a file
  const int checksPerDay = argc > 1 ? std::atoi(argv[1]) : 270;
  const std::string prefix = argc > 2 ? argv[2] : "/tmp/orv-branch-sales";
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 5;
  // run_report of this build, beside the bench folder.
  const std::string runReport = b::BuildProgram("run_report");
  try {
    std::vector<Result> results;
    for (int times : {1, 2, 4}) {
      const fs::path chain = b::EnsureChain(prefix, checksPerDay * times);
      results.push_back(Measure(chain, runReport, runs, times != 2));  // cold at the smallest and largest
    }
    for (size_t i = 1; i < results.size(); ++i) {
      const Result& a = results[i - 1];
      const Result& z = results[i];
      const double rows = static_cast<double>(z.records) / static_cast<double>(a.records);
      std::printf("%.2fx the rows: %.2fx the collection (min), %.2fx (median); %.2fx the process (min)\n", rows,
                  b::Summarize(z.warm.collect).min / b::Summarize(a.warm.collect).min,
                  b::Summarize(z.warm.collect).median / b::Summarize(a.warm.collect).median,
                  b::Summarize(z.warm.process).min / b::Summarize(a.warm.process).min);
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "branch_sales_bench: %s\n", e.what());
    return 1;
  }
}
