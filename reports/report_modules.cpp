#include "reports/report_modules.h"

#include "reports/branch_detail_discounts.h"
#include "reports/branch_discounts.h"
#include "reports/branch_sales.h"
#include "reports/branch_sales_comp.h"
#include "reports/cash_tray_summary.h"
#include "reports/hourly_sales.h"
#include "reports/rev_cent_summary.h"
#include "reports/sales_by_group_type.h"
#include "reports/delivery_charge.h"
#include "reports/sales_by_values.h"
#include "reports/session_sales_by_taxes.h"
#include "reports/ytd_sales_by_month.h"
#include "reports/item_sales.h"
#include "reports/item_sales_comparison.h"
#include "reports/item_sales_per_revenue_centre.h"
#include "reports/menu_mix_for_a_period.h"
#include "reports/monthly_menu_mix.h"
#include "reports/refunds.h"
#include "reports/discount_types_summary.h"
#include "reports/report_errors.h"

namespace orv::reports {

namespace {

// A report kind whose module is not written yet: it keeps its template and name and
// refuses to run or open the designer.
class TdmPlannedReport : public TdmReport {
 public:
  TdmPlannedReport(ReportContext& ctx, const ReportKind& kind) : TdmReport(ctx, kind) { LoadTemplate(); }

 protected:
  bool Available() const override { return false; }
};

// The report kinds whose module is written, with how to make it.
struct WrittenModule {
  TReports kind;
  std::unique_ptr<TdmReport> (*make)(ReportContext& ctx);
};
constexpr WrittenModule kWrittenModules[] = {
    {TReports::RNBranchSales, [](ReportContext& ctx) -> std::unique_ptr<TdmReport> { return std::make_unique<TdmBranchSales>(ctx); }},
    {TReports::RNBranchSalesComparison, [](ReportContext& ctx) -> std::unique_ptr<TdmReport> { return std::make_unique<TdmBranchSalesComp>(ctx); }},
    {TReports::RNCashTraySummary, [](ReportContext& ctx) -> std::unique_ptr<TdmReport> { return std::make_unique<TdmCashTraySummary>(ctx); }},
    {TReports::RNRevenueCenters, [](ReportContext& ctx) -> std::unique_ptr<TdmReport> { return std::make_unique<TdmRevCentSummary>(ctx); }},
    {TReports::RNSalesByGroupType, [](ReportContext& ctx) -> std::unique_ptr<TdmReport> { return std::make_unique<TdmSalesByGroupType>(ctx); }},
    {TReports::RNHourlySales, [](ReportContext& ctx) -> std::unique_ptr<TdmReport> { return std::make_unique<TdmHourlySales>(ctx); }},
    {TReports::RNYTDSalesByMonth, [](ReportContext& ctx) -> std::unique_ptr<TdmReport> { return std::make_unique<TdmYTDSalesByMonth>(ctx); }},
    {TReports::RNSalesSummaryByValues, [](ReportContext& ctx) -> std::unique_ptr<TdmReport> { return std::make_unique<TdmSalesByVal>(ctx); }},
    {TReports::RNSessionSalesByTaxes, [](ReportContext& ctx) -> std::unique_ptr<TdmReport> { return std::make_unique<TdmSalesbytaxes>(ctx); }},
    {TReports::RNDeliveryChargeperresturant, [](ReportContext& ctx) -> std::unique_ptr<TdmReport> { return std::make_unique<TdmDeliveryChargereportperresturant>(ctx); }},
    {TReports::RNItemSales, [](ReportContext& ctx) -> std::unique_ptr<TdmReport> { return std::make_unique<TdmDailyItemSales>(ctx); }},
    {TReports::RNItemSalesComparison, [](ReportContext& ctx) -> std::unique_ptr<TdmReport> { return std::make_unique<TdmItemSalesComparison>(ctx); }},
    {TReports::RNRefunds, [](ReportContext& ctx) -> std::unique_ptr<TdmReport> { return std::make_unique<TdmRefunds>(ctx); }},
    {TReports::RNItemSalesperRevenueCenter, [](ReportContext& ctx) -> std::unique_ptr<TdmReport> { return std::make_unique<TdmItemSalesperRevenueCenter>(ctx); }},
    {TReports::RNBranchMonthlyMenumix, [](ReportContext& ctx) -> std::unique_ptr<TdmReport> { return std::make_unique<TdmBranchMonthlyMenumix>(ctx); }},
    {TReports::RNMenumixforaperiod, [](ReportContext& ctx) -> std::unique_ptr<TdmReport> { return std::make_unique<TdmMenumixforaperiod>(ctx); }},
    {TReports::RNBranchDiscounts, [](ReportContext& ctx) -> std::unique_ptr<TdmReport> { return std::make_unique<TdmBranchDiscounts>(ctx); }},
    {TReports::RNBranchDetailDiscounts, [](ReportContext& ctx) -> std::unique_ptr<TdmReport> { return std::make_unique<TdmBranchDetailDiscounts>(ctx); }},
    {TReports::RNBranchDiscountsTypesSummarry, [](ReportContext& ctx) -> std::unique_ptr<TdmReport> { return std::make_unique<TBranchDiscountsTypesSummaryData>(ctx); }},
};

std::unique_ptr<TdmReport> CreateModule(ReportContext& ctx, const ReportKind& kind) {
  for (const WrittenModule& m : kWrittenModules)
    if (m.kind == kind.kind) return m.make(ctx);
  return std::make_unique<TdmPlannedReport>(ctx, kind);
}

}  // namespace

bool HasModule(TReports kind) {
  for (const WrittenModule& m : kWrittenModules)
    if (m.kind == kind) return true;
  return false;
}

std::vector<TReports> MissingModules() {
  std::vector<TReports> missing;
  for (const ReportKind& kind : ReportKinds())
    if (!HasModule(kind.kind)) missing.push_back(kind.kind);
  return missing;
}

ReportModules::ReportModules(ReportContext& ctx) {
  for (const ReportKind& kind : ReportKinds()) modules_[static_cast<size_t>(kind.kind)] = CreateModule(ctx, kind);
}

ReportModules::~ReportModules() = default;

TdmReport& ReportModules::Module(int key) {
  const ReportKind* kind = FindReportKind(key);
  if (!kind) throw ReportRunError(QStringLiteral("%1 is not a report key").arg(key));
  return Module(kind->kind);
}

}  // namespace orv::reports
