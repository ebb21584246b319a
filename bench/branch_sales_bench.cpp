// Branch sales over a generated chain of 20 branches and 12 months, exported to PDF the way the
// mail engine runs it; then the same over a chain with twice the checks, to see the cost grow
// linearly. Chains are generated once (without ledger) and kept for later runs.
//   branch_sales_bench [checks-per-day=270] [chain-folder-prefix=/tmp/orv-branch-sales] [runs=3]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <QDir>
#include <QGuiApplication>

#include "reports/program_runtime.h"
#include "bench/support/bench_support.h"
#include "xbase/names.h"
#include "xbase/query.h"
#include "xbase/table.h"

namespace fs = std::filesystem;
namespace r = orv::reports;

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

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

struct Result {
  uint64_t records = 0;
  long checks = 0;
  double collect = 0, pdf = 0;  // best seconds
  double raw = 0;               // best seconds of the anchor: the same files read raw
  uint64_t rawBytes = 0;
};

Result Measure(const fs::path& chain, const QString& templates, int runs) {
  const QString folder = QString::fromStdString(chain.string());
  QDir(folder).mkpath(QStringLiteral("MailReports"));
  r::RuntimeOptions options;
  options.templates = templates;
  options.settings = orv::store::Settings{};
  r::ProgramRuntime runtime(folder, std::move(options));
  r::TdmReport& report = runtime.Module(1);
  if (!report.templateProblem().isEmpty()) std::fprintf(stderr, "%s\n", report.templateProblem().toLocal8Bit().constData());

  const QDate first(2017, 1, 1), last(2017, 12, 31);
  r::CriteriaWriter criteria = runtime.Criteria();
  criteria.Clear();
  criteria.AddPeriod(first, last);
  criteria.AddFlag(QLatin1String(r::kCritZeroChecks), false);
  const QDateTime from(first, QTime(0, 0)), to(last, QTime(23, 59, 59, 999));

  Result res;
  res.records = SalesRecords(chain);
  res.collect = res.pdf = res.raw = 1e9;
  const std::vector<fs::path> files = orv::bench::FilesRead(chain, {"SLS", "REP"});
  for (int i = 0; i < runs; ++i) {
    const orv::bench::RawRead raw = orv::bench::ReadRaw(files);
    res.raw = std::min(res.raw, raw.seconds);
    res.rawBytes = raw.bytes;
    auto start = std::chrono::steady_clock::now();
    report.DisplayReport(false, 2, from, to, {});  // collection only
    res.collect = std::min(res.collect, Seconds(start));
    start = std::chrono::steady_clock::now();
    report.DisplayReport(false, 1, from, to, QStringLiteral("BranchSalesBench"));  // collection and PDF
    res.pdf = std::min(res.pdf, Seconds(start));
  }
  res.checks = 0;
  orv::data::MemDataset& data = report.tblData;
  for (int row = 0; row < data.RecordCount(); ++row)
    res.checks += data.ValueAt(row, data.FieldByName(QStringLiteral("Trans")).index()).toLongLong();
  return res;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const int checksPerDay = argc > 1 ? std::atoi(argv[1]) : 270;
  const std::string prefix = argc > 2 ? argv[2] : "/tmp/orv-branch-sales";
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 3;
  // The templates installed beside the programs of this build.
  const QString templates = QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../OVReports"));
  try {
    std::vector<Result> results;
    for (int cpd : {checksPerDay, 2 * checksPerDay}) {
      const fs::path chain = orv::bench::EnsureChain(prefix, cpd);
      const Result res = Measure(chain, templates, runs);
      std::printf("%-40s %10llu sales rows %9ld checks reported  collect %.3f s  with PDF %.3f s  (%.0f ns per row)\n",
                  chain.c_str(), static_cast<unsigned long long>(res.records), res.checks, res.collect, res.pdf,
                  res.pdf * 1e9 / static_cast<double>(res.records));
      std::printf("%-40s raw read of the same %.0f MB %.3f s: collect %.1fx, with PDF %.1fx the raw read\n", "",
                  static_cast<double>(res.rawBytes) / 1e6, res.raw, res.collect / res.raw, res.pdf / res.raw);
      results.push_back(res);
    }
    const double rows = static_cast<double>(results[1].records) / static_cast<double>(results[0].records);
    std::printf("twice the checks: %.2fx the rows, %.2fx the time with PDF (%.2fx collection)\n", rows,
                results[1].pdf / results[0].pdf, results[1].collect / results[0].collect);
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "branch_sales_bench: %s\n", e.what());
    return 1;
  }
}
