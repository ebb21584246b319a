/*
 * Runs the item totals report shaped for two periods with cost. The second walk counts a
 * still-open last session.
 */
#include "reports/items/item_sales_comparison_internal.h"

#include "reports/core/report_errors.h"

namespace orv::reports {

TdmItemSalesComparison::TdmItemSalesComparison(ReportContext& ctx)
    : ItemTotalsReport(ctx, KindOf(TReports::RNItemSalesComparison), {2, true, NumberChoice::EmptyRow::EveryNumber}) {
  LoadTemplate();
}

void TdmItemSalesComparison::CollectDataExecute(const CollectionRun& run) {
  // The check comes before Collect, so no frame runs without a second period.
  if (!run.periods.second)
    throw ReportRunError(QStringLiteral("The item sales comparison needs a second period (Date2:)"));
  Walk second = Walk::Over(*run.periods.second);
  // Only the second walk is marked Kept; the first keeps the report's own open-session choice.
  second.open = OpenSessions::Kept;
  Collect(run, {Walk::Over(run.periods.first), second});
}

std::unique_ptr<TdmReport> MakeItemSalesComparison(ReportContext& ctx) { return std::make_unique<TdmItemSalesComparison>(ctx); }

}  // namespace orv::reports
