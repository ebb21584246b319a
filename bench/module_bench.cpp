// Each report module over a generated chain of 20 branches and 12 months, beside the raw read
// of the files it reads (same process run), at 1x and 2x the checks, with its peak memory.
//   module_bench [keys=all] [checks-per-day=270] [chain-folder-prefix=/tmp/orv-modules] [runs=3]
// keys: comma-separated report keys ("1,2,64") or "all" (every key in the table below).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <QDir>
#include <QGuiApplication>

#include "bench/support/bench_runtime.h"
#include "bench/support/bench_support.h"

namespace fs = std::filesystem;
namespace r = orv::reports;
namespace b = orv::bench;

namespace {

// What a module's run reads and which criteria it needs beyond the period.
struct ModuleCase {
  int key;
  const char* name;
  std::vector<std::string> prefixes;              // files under Branches/ it reads (name starts)
  void (*criteria)(r::CriteriaWriter&) = nullptr;  // further criteria rows; may be null
  bool secondPeriod = false;                       // runs with the year as its second period too
};

const std::vector<ModuleCase>& Cases() {
  static const std::vector<ModuleCase> cases = {
      {1, "BranchSales", {"SLS", "REP"}},
      // The raw read takes every sales table, though the comparison reads only its five days' months.
      {2, "BranchSalesComparison", {"SLS", "REP"}},
      {4, "CashTraySummary", {"SLS", "REP", "PMT", "DRAW", "LOGIN"}},
      {8, "RevCentSummary", {"SLS", "REP", "REVCENT"}},
      {16, "SalesByGroupType", {"SLS", "REP", "SDET", "TAX", "PAGETYPE", "PAGES"}},
      {64, "HourlySales", {"SLS", "REP"},
       [](r::CriteriaWriter& w) { w.AddText(QLatin1String(r::kCritStartTime), QStringLiteral("06:00 AM")); }},
      {128, "YTDSalesByMonth", {"SLS"}},
      {256, "SalesByValues", {"SLS", "REP"}},
      {0x4000, "SessionSalesByTaxes", {"SLS", "REP", "TAX"}},
      {0x40000, "DeliveryCharge", {"SLS", "SDET", "DCHRG"}},
      {32, "ItemSales", {"SLS", "REP", "SDET", "IDSC", "MENU", "PAGES"}},
      {512, "ItemSalesComparison", {"SLS", "REP", "SDET", "IDSC", "MENU", "PAGES"}, nullptr, true},
      {1024, "Refunds", {"SLS", "REP", "SDET", "MENU"}},
      {0x8000, "ItemSalesPerRevenueCentre", {"SLS", "REP", "SDET", "IDSC", "MENU", "PAGES", "REVCENT"}},
      {0x10000, "MonthlyMenuMix", {"SLS", "SDET", "MENU", "PAGES"}},
      {0x20000, "MenuMixForAPeriod", {"SLS", "REP", "SDET", "MENU", "PAGES"}},
      {2048, "BranchDiscounts", {"SLS", "REP", "DSC", "SDET", "DISCOUNT", "COUPONS"}},
      {4096, "BranchDetailDiscounts", {"SLS", "REP", "DSC", "SDET", "IDSC", "DISCOUNT", "COUPONS", "MENU"}},
      {8192, "DiscountTypesSummary", {"SLS", "REP", "DSC", "SDET", "DISCOUNT", "COUPONS"}},
  };
  return cases;
}

struct Figures {
  std::vector<double> run, raw;
  uint64_t rawBytes = 0, peak = 0;
};

Figures Measure(const fs::path& chain, const ModuleCase& c, int runs) {
  b::BenchRuntime program(chain, c.key, c.criteria ? std::function<void(r::CriteriaWriter&)>(c.criteria) : nullptr);
  r::TdmReport& report = program.report();
  const QDateTime from = program.from(), to = program.to();

  Figures f;
  const std::vector<fs::path> files = b::FilesRead(chain, c.prefixes);
  b::ReadRaw(files);  // warm: the first run's anchor must not read the disk
  b::ResetPeakRss();
  for (int i = 0; i < runs; ++i) {
    const b::RawRead raw = b::ReadRaw(files);
    f.raw.push_back(raw.seconds);
    f.rawBytes = raw.bytes;
    // Collection and the PDF, as the mail engine runs it.
    f.run.push_back(b::Time([&] {
      if (c.secondPeriod) report.DisplayReport(false, r::kExportPdf, from, to, from, to, QStringLiteral("ModuleBench"));
      else report.DisplayReport(false, r::kExportPdf, from, to, QStringLiteral("ModuleBench"));
    }));
  }
  f.peak = b::PeakRssBytes();
  return f;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  const std::string keys = argc > 1 ? argv[1] : "all";
  const int checksPerDay = argc > 2 ? std::atoi(argv[2]) : 270;
  const std::string prefix = argc > 3 ? argv[3] : "/tmp/orv-modules";
  const int runs = argc > 4 ? std::max(1, std::atoi(argv[4])) : 3;
  std::vector<const ModuleCase*> chosen;
  for (const ModuleCase& c : Cases())
    if (keys == "all" ||
        std::string(",").append(keys).append(",").find(std::string(",").append(std::to_string(c.key)).append(",")) !=
            std::string::npos)
      chosen.push_back(&c);
  if (chosen.empty()) {
    std::fprintf(stderr, "module_bench: no benchmarked module among the keys %s\n", keys.c_str());
    return 2;
  }
  try {
    const fs::path chains[] = {b::EnsureChain(prefix, checksPerDay), b::EnsureChain(prefix, 2 * checksPerDay)};
    for (const ModuleCase* c : chosen) {
      double median[2] = {0, 0};
      for (int i = 0; i < 2; ++i) {
        const Figures f = Measure(chains[i], *c, runs);
        const b::Stats run = b::Summarize(f.run), raw = b::Summarize(f.raw);
        median[i] = run.median;
        std::printf("%-22s %dx  %7.0f MB read  run min %.3f s median %.3f s  raw min %.3f s median %.3f s  "
                    "ratio (min) %.1fx  peak %.0f MB\n",
                    c->name, i + 1, static_cast<double>(f.rawBytes) / 1e6, run.min, run.median, raw.min, raw.median,
                    run.min / raw.min, static_cast<double>(f.peak) / 1e6);
      }
      std::printf("%-22s 2x the checks: %.2fx the median time\n", c->name, median[1] / median[0]);
    }
    return 0;
  } catch (const std::exception& e) {
    std::fprintf(stderr, "module_bench: %s\n", e.what());
    return 1;
  }
}
