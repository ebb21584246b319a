/*
 * Holds one fixed entry per report kind. Each entry gives the TReports enumerator, a number, a
 * module name, a template file and a title. ReportKinds hands out the whole list, FindReportKind
 * looks a kind up by its key, and KindOf indexes the list directly by enumerator.
 */
#include "reports/core/report_kinds.h"

#include <cstddef>

namespace orv::reports {

namespace {

using enum TReports;

// KindOf indexes this array by the enumerator's value, so entries must stay in TReports order. The
// numbers in the second column are all distinct powers of two. Some titles end with a space, and
// they are kept as written.
constexpr std::array<ReportKind, kReportKindCount> kKinds{{
    {RNBranchSales, 1, "TdmBranchSales", "BranchSales.fr3", "Branch Sales "},
    {RNBranchSalesComparison, 2, "TdmBranchSalesComp", "BranchSalesComparison.fr3", "Branch Sales Comparison"},
    {RNCashTraySummary, 4, "TdmCashTraySummary", "CashTraySummary.fr3", "Cash Tray Summary "},
    {RNHourlySales, 64, "TdmHourlySales", "HourlySales.fr3", "Hourly Sales"},
    {RNItemSales, 32, "TdmDailyItemSales", "TotalItemSales.fr3", "Item Sales "},
    {RNItemSalesComparison, 512, "TdmItemSalesComparison", "ItemSalesComparison.fr3", "Item Sales Comparison"},
    {RNRefunds, 1024, "TdmRefunds", "Refunds.fr3", "Refunds"},
    {RNRevenueCenters, 8, "TdmRevCentSummary", "RevCentSummary.fr3", "Revenue Centers"},
    {RNSalesByGroupType, 16, "TdmSalesByGroupType", "SalesByGroupType.fr3", "Sales By Group Type"},
    {RNSalesSummaryByValues, 256, "TdmSalesByVal", "SalesSumByVal.fr3", "Sales Summary By Values"},
    {RNYTDSalesByMonth, 128, "TdmYTDSalesByMonth", "YTDSalesMonth.fr3", "YTD Sales By Month"},
    {RNBranchDiscounts, 2048, "TdmBranchDiscounts", "BranchDiscounts.fr3", "Branch Discounts"},
    {RNBranchDetailDiscounts, 4096, "TdmBranchDetailDiscounts", "BranchDetailDiscounts.fr3",
     "Branch Detail Discounts"},
    {RNBranchDiscountsTypesSummarry, 8192, "TBranchDiscountsTypesSummaryData", "BranchDiscountsTypesSummary.fr3",
     "Branch Discounts Types Summary"},
    {RNSessionSalesByTaxes, 0x4000, "TdmSalesbytaxes", "SessionSalesByTaxes.fr3", "Session Sales By Taxes"},
    {RNItemSalesperRevenueCenter, 0x8000, "TdmItemSalesperRevenueCenter", "ItemsalesperRevCenter.fr3",
     "Item sales per revenue center"},
    {RNBranchMonthlyMenumix, 0x10000, "TdmBranchMonthlyMenumix", "BranchMonthlyMenumix.fr3",
     "Branch Monthly Menu mix"},
    {RNMenumixforaperiod, 0x20000, "TdmMenumixforaperiod", "Menumixforaperiod.fr3", "Menu mix for a period"},
    {RNDeliveryChargeperresturant, 0x40000, "TdmDeliveryChargereportperresturant",
     "Deliverychargeperresturant.fr3", "Delivery Charge per Resturant"},
}};

}  // namespace

const std::array<ReportKind, kReportKindCount>& ReportKinds() { return kKinds; }

// Walks all entries in order and returns the first kind whose key equals `key`. It returns nullptr
// when no kind has that key, for example for 0.
const ReportKind* FindReportKind(int key) {
  for (const ReportKind& k : kKinds)
    if (k.key == key) return &k;
  return nullptr;
}

// Does no bounds check: the cast value is used directly as the array index.
const ReportKind& KindOf(TReports kind) { return kKinds[static_cast<std::size_t>(kind)]; }

}  // namespace orv::reports
