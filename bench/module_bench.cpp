// Each report module in this process over a generated chain of 20 branches and 12 months, beside
// the raw read of exactly the files its run opens (recorded from its first run; same process
// run), at 1x and 2x the checks, with its peak memory. Each line is printed as it is measured.
//   module_bench [keys=all] [checks-per-day=270] [chain-folder-prefix=/tmp/orv-modules] [runs=3]
// keys: comma-separated report keys ("1,2,64") or "all" (support/report_cases.h).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QDir>
#include <QGuiApplication>

#include "bench/support/bench_runtime.h"
#include "bench/support/bench_support.h"
#include "bench/support/opened_files.h"
#include "bench/support/report_cases.h"

namespace fs = std::filesystem;
namespace r = orv::reports;
namespace b = orv::bench;

namespace {

struct Figures {
  std::vector<double> run, raw;
  size_t files = 0;
  uint64_t rawBytes = 0, peak = 0;
  double loadStart = 0, loadEnd = 0;
};

Figures Measure(const fs::path& chain, const b::ReportCase& c, int runs) {
  b::BenchRuntime program(chain, c.key, c.criteria ? std::function<void(r::CriteriaWriter&)>(c.criteria) : nullptr);
  r::TdmReport& report = program.report();
  const QDateTime from = program.from(), to = program.to();

  // Collection and the PDF, as the mail engine runs it.
  const auto run = [&] {
    if (c.secondPeriod) report.DisplayReport(false, r::kExportPdf, from, to, from, to, QStringLiteral("ModuleBench"));
    else report.DisplayReport(false, r::kExportPdf, from, to, QStringLiteral("ModuleBench"));
  };
  Figures f;
  f.loadStart = b::LoadAverage();
  // The first run warms the cache and the run's buffers, and names the files a run opens.
  b::OpenedFiles watch(chain, {b::kReportsFolder});
  run();
  const std::vector<fs::path> files = watch.Stop();
  f.files = files.size();
  b::ReadRaw(files);
  b::ResetPeakRss();
  for (int i = 0; i < runs; ++i) {
    const b::RawRead raw = b::ReadRaw(files);
    f.raw.push_back(raw.seconds);
    f.rawBytes = raw.bytes;
    f.run.push_back(b::Time(run));
  }
  f.peak = b::PeakRssBytes();
  f.loadEnd = b::LoadAverage();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it is measured, also into a file
  const std::string keys = argc > 1 ? argv[1] : "all";
  const int checksPerDay = argc > 2 ? std::atoi(argv[2]) : 270;
  const std::string prefix = argc > 3 ? argv[3] : "/tmp/orv-modules";
  const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
  std::vector<const b::ReportCase*> chosen;
  try {
    chosen = b::ChosenCases(keys);
  } catch (const std::invalid_argument& e) {
    std::fprintf(stderr, "module_bench: %s\n", e.what());
    return 2;
  }
  try {
    const fs::path chains[] = {b::EnsureChain(prefix, checksPerDay), b::EnsureChain(prefix, 2 * checksPerDay)};
    for (const b::ReportCase* c : chosen) {
      double median[2] = {0, 0};
      for (int i = 0; i < 2; ++i) {
        const Figures f = Measure(chains[i], *c, runs);
        const b::Stats run = b::Summarize(f.run), raw = b::Summarize(f.raw);
        median[i] = run.median;
        std::printf("%-25s %dx  %4zu files %6.0f MB  run min %.3f s median %.3f s  raw min %.3f s median %.3f s  "
                    "ratio (min) %.1fx (median) %.1fx  peak %.0f MB  load %.1f -> %.1f\n",
                    c->name, i + 1, f.files, static_cast<double>(f.rawBytes) / 1e6, run.min, run.median, raw.min,
                    raw.median, run.min / raw.min, run.median / raw.median, static_cast<double>(f.peak) / 1e6,
                    f.loadStart, f.loadEnd);
      }
      std::printf("%-25s 2x the checks: %.2fx the median time\n", c->name, median[1] / median[0]);
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "module_bench: %s\n", e.what());
    return 1;
  }
}
