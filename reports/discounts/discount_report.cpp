/*
 * Builds and runs the collection frame shared by the discount modules, then orders and outlines
 * the filled tblData.
 */
#include "reports/discounts/discount_report.h"

namespace orv::reports {

void DiscountReport::RunFrame(const CollectionRun& run, const FieldList& salesFields,
                              const std::vector<std::pair<std::string, FieldList>>& details,
                              std::vector<ListTableSpec> lists, const QString& indexFields,
                              CollectionFrame::Branches branches) {
  FrameParameters params;
  params.sales.zeroChecks = ZeroChecks::AlwaysIn;
  params.salesFields = salesFields;
  for (const auto& [prefix, fields] : details)
    params.detailTables.push_back({prefix, fields, DetailTableSpec::Access::Indexed, true});
  lists_.AddTo(params);
  // Taken after the discount and coupon lists are added, so ExtraList(branch, 0) reaches the first
  // entry of `lists`.
  firstExtraList_ = static_cast<int>(params.listTables.size());
  for (ListTableSpec& list : lists) params.listTables.push_back(std::move(list));
  params.progressText = QStringLiteral("DSC of ");
  params.progressParts = ProgressParts::PerMonth;
  CollectionFrame frame(ctx_, options(), run.warnings, std::move(params));
  // Set only while Run works, so each branch's MonthStarted can read the detail tables; it is
  // cleared afterwards because the frame and its parameters end with this method.
  params_ = &frame.params();
  frame.Run(static_cast<BranchWorks&>(*this), {Walk::Over(run.periods.first)}, branches);
  params_ = nullptr;
  tblData.SetIndexFieldNames(indexFields);
  Report.SetOutlineVisible(options().ShowDetails);
}

}  // namespace orv::reports
