/*
 * Maps each report kind to the function that builds its module, and builds each module only when a
 * key or kind first asks for it. A compile-time check keeps the table matching TReports row for
 * row, so a kind's enumerator value indexes both kModules and modules_. Module(int) turns a report
 * key into its kind through FindReportKind, then defers to Module(TReports). EmptyDatasets reaches
 * only modules already built.
 */
#include "reports/core/report_modules.h"

#include <iterator>

#include "reports/discounts/branch_detail_discounts.h"
#include "reports/discounts/branch_discounts.h"
#include "reports/sales/branch_sales.h"
#include "reports/sales/branch_sales_comp.h"
#include "reports/sales/cash_tray_summary.h"
#include "reports/sales/hourly_sales.h"
#include "reports/sales/rev_cent_summary.h"
#include "reports/sales/sales_by_group_type.h"
#include "reports/sales/delivery_charge.h"
#include "reports/sales/sales_by_values.h"
#include "reports/sales/session_sales_by_taxes.h"
#include "reports/sales/ytd_sales_by_month.h"
#include "reports/items/item_sales.h"
#include "reports/items/item_sales_comparison.h"
#include "reports/items/item_sales_per_revenue_centre.h"
#include "reports/items/menu_mix_for_a_period.h"
#include "reports/items/monthly_menu_mix.h"
#include "reports/items/refunds.h"
#include "reports/discounts/discount_types_summary.h"
#include "reports/core/report_errors.h"

namespace orv::reports {

namespace {

using MakeModule = std::unique_ptr<TdmReport> (*)(ReportContext& ctx);

// The kind is stored beside its factory only so EveryKindInOrder can prove the table's order at
// compile time.
struct ModuleOfKind {
  TReports kind;
  MakeModule make;
};
// The module of every report kind, in TReports order.
constexpr ModuleOfKind kModules[] = {
    {TReports::RNBranchSales, &MakeBranchSales},
    {TReports::RNBranchSalesComparison, &MakeBranchSalesComp},
    {TReports::RNCashTraySummary, &MakeCashTraySummary},
    {TReports::RNHourlySales, &MakeHourlySales},
    {TReports::RNItemSales, &MakeDailyItemSales},
    {TReports::RNItemSalesComparison, &MakeItemSalesComparison},
    {TReports::RNRefunds, &MakeRefunds},
    {TReports::RNRevenueCenters, &MakeRevCentSummary},
    {TReports::RNSalesByGroupType, &MakeSalesByGroupType},
    {TReports::RNSalesSummaryByValues, &MakeSalesByVal},
    {TReports::RNYTDSalesByMonth, &MakeYTDSalesByMonth},
    {TReports::RNBranchDiscounts, &MakeBranchDiscounts},
    {TReports::RNBranchDetailDiscounts, &MakeBranchDetailDiscounts},
    {TReports::RNBranchDiscountsTypesSummarry, &MakeBranchDiscountsTypesSummaryData},
    {TReports::RNSessionSalesByTaxes, &MakeSalesbytaxes},
    {TReports::RNItemSalesperRevenueCenter, &MakeItemSalesperRevenueCenter},
    {TReports::RNBranchMonthlyMenumix, &MakeBranchMonthlyMenumix},
    {TReports::RNMenumixforaperiod, &MakeMenumixforaperiod},
    {TReports::RNDeliveryChargeperresturant, &MakeDeliveryChargereportperresturant},
};

// First the count, then each row's kind against its index. For example, row 4 must hold
// RNItemSales, the fifth enumerator, since TReports gives no explicit values and counts from 0.
constexpr bool EveryKindInOrder() {
  if (std::size(kModules) != kReportKindCount) return false;
  for (size_t i = 0; i < std::size(kModules); ++i)
    if (kModules[i].kind != static_cast<TReports>(i)) return false;
  return true;
}
// A kind added to TReports without its module here stops the build.
static_assert(EveryKindInOrder(), "kModules needs one module per report kind, in TReports order");

}  // namespace

ReportModules::ReportModules(ReportContext& ctx) : ctx_(ctx) {}

ReportModules::~ReportModules() = default;

// A value FindReportKind does not know throws ReportRunError before any module is built or looked
// up.
TdmReport& ReportModules::Module(int key) {
  const ReportKind* kind = FindReportKind(key);
  if (!kind) throw ReportRunError(QStringLiteral("%1 is not a report key").arg(key));
  return Module(kind->kind);
}

// The first request builds the module and keeps it. Later requests return that same object, so
// what one run left in its datasets stays until EmptyDatasets.
TdmReport& ReportModules::Module(TReports kind) {
  std::unique_ptr<TdmReport>& module = modules_[static_cast<size_t>(kind)];
  if (!module) module = kModules[static_cast<size_t>(kind)].make(ctx_);
  return *module;
}

// Modules never requested are skipped, so this builds none. An error from one module stops the
// loop before the later ones.
void ReportModules::EmptyDatasets() {
  for (const std::unique_ptr<TdmReport>& m : modules_)
    if (m) m->EmptyDatasets();
}

}  // namespace orv::reports
