// The ".xls" export of report modules' prepared pages, in this process, over a generated chain of
// 20 branches and 12 months: each module runs once (collection and preparation, its .xls
// written), then its pages are exported again round by round, interleaved with the raw read of
// exactly the files its run opened and with the grid layout alone (every page laid out, no
// records written). Min and median of each, the ratio of the export to the raw read, the load.
//   xls_bench [keys=1024,16384] [checks-per-day=400] [chain-folder-prefix=/tmp/orv-modules] [rounds=5]
// keys: comma-separated report keys ("1024,16384") or "all" (support/report_cases.h).
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QFileInfo>
#include <QGuiApplication>

#include "bench/support/bench_runtime.h"
#include "bench/support/bench_support.h"
#include "bench/support/opened_files.h"
#include "bench/support/report_cases.h"
#include "reporting/cell_grid.h"
#include "reporting/xls_export.h"

namespace fs = std::filesystem;
namespace r = orv::reports;
namespace b = orv::bench;
namespace rp = orv::reporting;

namespace {

struct Figures {
  std::vector<double> xls, layout, raw;
  size_t files = 0, pages = 0, cells = 0;
  qint64 xlsBytes = 0;
  double loadStart = 0, loadEnd = 0;
};

Figures Measure(const fs::path& chain, const b::ReportCase& c, int rounds) {
  b::BenchRuntime program(chain, c.key, c.criteria ? std::function<void(r::CriteriaWriter&)>(c.criteria) : nullptr);
  r::TdmReport& report = program.report();
  const QDateTime from = program.from(), to = program.to();
  const QString name = QStringLiteral("XlsBench");
  Figures f;
  f.loadStart = b::LoadAverage();
  // The module's own run prepares the pages (and warms the cache); its .xls is written beside
  // the chain's reports and rewritten by every round.
  b::OpenedFiles watch(chain, {b::kReportsFolder});
  if (c.secondPeriod) report.DisplayReport(false, r::kExportSpreadsheet, from, to, from, to, name);
  else report.DisplayReport(false, r::kExportSpreadsheet, from, to, name);
  const std::vector<fs::path> files = watch.Stop();
  f.files = files.size();
  const rp::PreparedReport& pages = report.Report.prepared();
  f.pages = pages.pages.size();
  const QString path = QString::fromStdString((chain / b::kReportsFolder / "XlsBench.xls").string());
  b::ReadRaw(files);
  for (int i = 0; i < rounds; ++i) {
    f.raw.push_back(b::ReadRaw(files).seconds);
    f.xls.push_back(b::Time([&] { rp::ExportXls(pages, path); }));
    f.layout.push_back(b::Time([&] {
      rp::GridLayout layout(pages);
      size_t cells = 0;
      for (size_t p = 0; p < layout.pageCount(); ++p) cells += layout.NextPage().cells.size();
      f.cells = cells;
    }));
  }
  f.xlsBytes = QFileInfo(path).size();
  f.loadEnd = b::LoadAverage();
  return f;
}

struct Settings {
  std::string keys = "1024,16384";
  int checksPerDay = 400;
  std::string prefix = "/tmp/orv-modules";
  int rounds = 5;
};

// The settings from the command line, in the order of the usage line above.
Settings Parse(int argc, char** argv) {
  Settings s;
  if (argc > 1) s.keys = argv[1];
  if (argc > 2) s.checksPerDay = std::atoi(argv[2]);
  if (argc > 3) s.prefix = argv[3];
  if (argc > 4) s.rounds = std::max(1, std::atoi(argv[4]));
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it is measured, also into a file
  const Settings s = Parse(argc, argv);
  try {
    const std::vector<const b::ReportCase*> chosen = b::ChosenCases(s.keys);
    const fs::path chain = b::EnsureChain(s.prefix, s.checksPerDay);
    for (const b::ReportCase* c : chosen) {
      const Figures f = Measure(chain, *c, s.rounds);
      const b::Stats xls = b::Summarize(f.xls), layout = b::Summarize(f.layout), raw = b::Summarize(f.raw);
      std::printf("%-25s %zu pages %zu cells %lld KB  xls min %.3f s median %.3f s  layout min %.3f s median %.3f s  "
                  "raw (%zu files) min %.3f s median %.3f s  ratio (median) %.1fx  load %.1f -> %.1f\n",
                  c->name, f.pages, f.cells, static_cast<long long>(f.xlsBytes / 1024), xls.min, xls.median,
                  layout.min, layout.median, f.files, raw.min, raw.median, xls.median / raw.median, f.loadStart,
                  f.loadEnd);
    }
    return 0;
  } catch (const std::invalid_argument& e) {  // a key that is not a report's
    std::fprintf(stderr, "xls_bench: %s\n", e.what());
    return 2;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "xls_bench: %s\n", e.what());
    return 1;
  }
}
