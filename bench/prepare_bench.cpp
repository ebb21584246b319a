// The preparation alone (Report::Prepare: the page-count pass when the template shows the page
// total, then the pages) of each chosen report over a chain's year. The module's collection runs
// once, as for a preview; inside the preview the collected report is prepared again, round by
// round, each round beside the raw read of exactly the files the collection opened. Each line
// is printed as it is measured.
//   prepare_bench [--keys 1024,16384] [--chain /work/benchdata/year-400] [--rounds 5]
// The chain is read, never written (a preview exports nothing); its MailReports folder is
// created when missing. Under callgrind, `--rounds 1` with --toggle-collect on Report::Prepare
// counts two preparations (the preview's own and the round's).
#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include <QGuiApplication>

#include "bench/support/bench_runtime.h"
#include "bench/support/bench_support.h"
#include "bench/support/opened_files.h"
#include "bench/support/report_cases.h"
#include "reporting/report.h"
#include "reports/core/export_file.h"
#include "reports/core/report_windows.h"

namespace fs = std::filesystem;
namespace b = orv::bench;
namespace r = orv::reports;

namespace {

struct Setup {
  std::string keys = "1024,16384";
  std::string chain = "/work/benchdata/year-400";
  int rounds = 5;
};

struct Figures {
  std::vector<double> prepare, raw;
  size_t files = 0, pages = 0;
  uint64_t rawBytes = 0;
};

// A preview that times the preparation of the report it is given instead of showing it.
class PrepareTimer : public r::ReportWindows {
 public:
  PrepareTimer(b::OpenedFiles* watch, int rounds, Figures* out) : watch_(watch), rounds_(rounds), out_(out) {}

  void ShowPreview(orv::reporting::Report& report, const QString&, const QStringList&) override {
    // The collection is over: what it opened is what the anchor reads.
    const std::vector<fs::path> files = watch_->Stop();
    out_->files = files.size();
    b::ReadRaw(files);  // warm, as the collection left them
    for (int i = 0; i < rounds_; ++i) {
      const b::RawRead raw = b::ReadRaw(files);
      out_->raw.push_back(raw.seconds);
      out_->rawBytes = raw.bytes;
      out_->prepare.push_back(b::Time([&] { report.Prepare(); }));
    }
    out_->pages = report.prepared().pages.size();
  }
  void ShowDesigner(orv::reporting::Report&, const std::vector<const orv::reporting::DataSource*>&, const QString&,
                    const QString&) override {
    throw std::runtime_error("prepare_bench opens no designer");
  }
  void ShowWarning(const QString& text) override { std::fprintf(stderr, "warning: %s\n", text.toLocal8Bit().constData()); }

 private:
  b::OpenedFiles* watch_;
  int rounds_;
  Figures* out_;
};

Figures Measure(const fs::path& chain, const b::ReportCase& c, int rounds) {
  Figures f;
  b::OpenedFiles watch(chain, {b::kReportsFolder});
  b::BenchRuntime program(chain, c.key, c.criteria, std::make_unique<PrepareTimer>(&watch, rounds, &f));
  r::TdmReport& report = program.report();
  const QDateTime from = program.from(), to = program.to();
  if (c.secondPeriod) report.DisplayReport(true, r::kExportPdf, from, to, from, to, QStringLiteral("PrepareBench"));
  else report.DisplayReport(true, r::kExportPdf, from, to, QStringLiteral("PrepareBench"));
  if (f.prepare.empty()) throw std::runtime_error(std::string(c.name) + ": the run showed no preview");
  return f;
}

int Usage(const std::string& why) {
  std::fprintf(stderr, "prepare_bench: %s\nusage: prepare_bench [--keys K,K|all] [--chain PATH] [--rounds N]\n",
               why.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  std::setvbuf(stdout, nullptr, _IOLBF, 0);  // each line as it is measured, also into a file
  Setup s;
  for (int i = 1; i < argc; i += 2) {
    const std::string option = argv[i];
    if (i + 1 >= argc) return Usage(option + " needs a value");
    const std::string value = argv[i + 1];
    if (option == "--keys") {
      s.keys = value;
    } else if (option == "--chain") {
      s.chain = value;
    } else if (option == "--rounds") {
      const std::optional<int> n = b::WholeNumber(value);
      if (!n || *n < 1) return Usage("--rounds needs a number of at least 1, not " + value);
      s.rounds = *n;
    } else {
      return Usage("unknown option " + option);
    }
  }
  try {
    if (!fs::is_directory(s.chain)) return Usage("no chain at " + s.chain);
    for (const b::ReportCase* c : b::ChosenCases(s.keys)) {
      const double loadStart = b::LoadAverage();
      const Figures f = Measure(s.chain, *c, s.rounds);
      const b::Stats prepare = b::Summarize(f.prepare), raw = b::Summarize(f.raw);
      std::printf("%-25s %5zu pages  prepare min %.3f s median %.3f s  raw %4zu files %6.0f MB min %.3f s "
                  "median %.3f s  ratio (median) %.2fx  rounds %d  load %.1f -> %.1f\n",
                  c->name, f.pages, prepare.min, prepare.median, f.files, static_cast<double>(f.rawBytes) / 1e6,
                  raw.min, raw.median, prepare.median / raw.median, s.rounds, loadStart, b::LoadAverage());
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "prepare_bench: %s\n", e.what());
    return 1;
  }
}
