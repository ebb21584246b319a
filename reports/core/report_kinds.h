#pragma once
// The 19 report kinds: report key (one bit each), module, template file and display name.
// The key is the same value everywhere: dashboard entry, FilterMaster.ReportKey, the bit of
// SECLEVELS.ACCESS_R and the selector of the report module in both programs.
#include <array>

namespace orv::reports {

// The report kinds in the dashboard's order (not the order of the bits).
enum class TReports {
  RNBranchSales,
  RNBranchSalesComparison,
  RNCashTraySummary,
  RNHourlySales,
  RNItemSales,
  RNItemSalesComparison,
  RNRefunds,
  RNRevenueCenters,
  RNSalesByGroupType,
  RNSalesSummaryByValues,
  RNYTDSalesByMonth,
  RNBranchDiscounts,
  RNBranchDetailDiscounts,
  RNBranchDiscountsTypesSummarry,
  RNSessionSalesByTaxes,
  RNItemSalesperRevenueCenter,
  RNBranchMonthlyMenumix,
  RNMenumixforaperiod,
  RNDeliveryChargeperresturant,
};

inline constexpr int kReportKindCount = 19;

struct ReportKind {
  TReports kind;
  int key;                   // report key: one bit from 1 to 0x40000
  const char* module;        // the module's class name
  const char* templateFile;  // in the OVReports folder
  const char* displayName;   // the dashboard's text, blanks included
};

// Every kind, in TReports order.
const std::array<ReportKind, kReportKindCount>& ReportKinds();
// The kind of report key `key`; nullptr for a value that is no report key.
const ReportKind* FindReportKind(int key);
// The kind of `kind`.
const ReportKind& KindOf(TReports kind);

}  // namespace orv::reports
