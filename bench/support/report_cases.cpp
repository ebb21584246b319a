/*
 * Keeps the fixed table of benchmarked report cases in a function-local static, picks cases out of
 * it from a comma-separated key list by a linear search, and builds the run_report argument vector
 * for one case over the fixed year. ChosenCases returns pointers into that static table, so they
 * stay valid for the rest of the program. The command line carries the case's key in decimal and
 * adds a second period only for cases that ask for one.
 */
#include "bench/support/report_cases.h"

#include <optional>
#include <sstream>
#include <stdexcept>

#include "bench/support/bench_support.h"

namespace r = orv::reports;

namespace orv::bench {

namespace {

// The year every benchmark chain holds.
constexpr const char* kYearFrom = "2017-01-01";
constexpr const char* kYearTo = "2017-12-31";

}  // namespace

const std::vector<ReportCase>& ReportCases() {
  static const std::vector<ReportCase> cases = {
      {1, "BranchSales"},
      {2, "BranchSalesComparison"},
      {4, "CashTraySummary"},
      {8, "RevCentSummary"},
      {16, "SalesByGroupType"},
      // run_report takes no start time: as a process, hourly sales runs from the default hour.
      {64, "HourlySales",
       [](r::CriteriaWriter& w) { w.AddText(QLatin1String(r::kCritStartTime), QStringLiteral("06:00 AM")); }},
      {128, "YTDSalesByMonth"},
      {256, "SalesByValues"},
      {0x4000, "SessionSalesByTaxes"},
      {0x40000, "DeliveryCharge"},
      {32, "ItemSales"},
      {512, "ItemSalesComparison", nullptr, true},
      {1024, "Refunds"},
      {0x8000, "ItemSalesPerRevenueCentre"},
      {0x10000, "MonthlyMenuMix"},
      {0x20000, "MenuMixForAPeriod"},
      {2048, "BranchDiscounts"},
      {4096, "BranchDetailDiscounts"},
      {8192, "DiscountTypesSummary"},
  };
  return cases;
}

std::vector<const ReportCase*> ChosenCases(const std::string& keys) {
  std::vector<const ReportCase*> chosen;
  if (keys == "all") {
    for (const ReportCase& c : ReportCases()) chosen.push_back(&c);
    return chosen;
  }
  std::istringstream in(keys);
  std::string item;
  while (std::getline(in, item, ',')) {
    // A repeated key is looked up and appended again, so "1,1" yields report 1 twice.
    const std::optional<int> key = WholeNumber(item);
    if (!key) throw std::invalid_argument("not a report key: " + item);
    const ReportCase* found = nullptr;
    // The table's keys are distinct, so at most one case matches and the loop's last hit is that
    // one.
    for (const ReportCase& c : ReportCases())
      if (c.key == *key) found = &c;
    if (!found) throw std::invalid_argument("no benchmarked report with the key " + item);
    chosen.push_back(found);
  }
  return chosen;
}

std::vector<std::string> RunReportCommand(const std::string& runReport, const std::string& chain, const ReportCase& c,
                                          const std::string& name, const std::vector<std::string>& extra) {
  // std::to_string writes the key in decimal whatever its spelling in the table, so 0x4000 is
  // passed as --report 16384.
  std::vector<std::string> argv = {runReport, chain,  "--from", kYearFrom,  "--to",
                                   kYearTo,   "--report", std::to_string(c.key), "--name", name};
  // Only ItemSalesComparison (512) sets secondPeriod; its argv gets --from2 2017-01-01 --to2
  // 2017-12-31 after --name, the same year twice.
  if (c.secondPeriod) argv.insert(argv.end(), {"--from2", kYearFrom, "--to2", kYearTo});
  argv.insert(argv.end(), extra.begin(), extra.end());
  return argv;
}

}  // namespace orv::bench
