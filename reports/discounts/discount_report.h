#pragma once
// The base of the three discount modules: the frame they share (every check of the period but
// pay types 0, 4 and 5, zero totals kept; "DSC of " and one progress part per month; the
// branch's discount and coupon lists; detail tables read in step, each optional, a missing one
// warned about) and the step after it (the module's row order, the outline with details).
#include <string>
#include <vector>

#include "reports/core/collection_frame.h"
#include "reports/discounts/discount_lists.h"
#include "reports/core/report_module.h"

namespace orv::reports {

class DiscountReport : public TdmReport, protected FrameModule {
 public:
  // The kinds a row books (its `flag`).
  enum Kind : int32_t { kCheckDiscount = 1, kCoupon = 2, kItemDiscount = 3 };

 protected:
  DiscountReport(ReportContext& ctx, const ReportKind& kind) : TdmReport(ctx, kind) {}

  // Runs the frame over the report period with `details` (prefix and fields, in this order)
  // and `lists` beyond the discount and coupon lists; then orders tblData by `indexFields`.
  void RunFrame(const CollectionRun& run, const FieldList& salesFields,
                const std::vector<std::pair<std::string, FieldList>>& details, std::vector<ListTableSpec> lists,
                const QString& indexFields);

  // Loads the branch's discount and coupon lists; a module's override calls it first.
  void BranchStarted(const Branch& branch) override;
  // Warns about the month's missing detail tables; a module's override calls it first.
  void MonthStarted(MonthTables& month) override;

  const DiscountLists& lists() const { return lists_; }
  // The branch's i-th list of those RunFrame was given.
  const ListTable& ExtraList(const Branch& branch, int i) const { return branch.List(firstExtraList_ + i); }
  // The warnings of the run under way.
  RunWarnings& warnings() { return *warnings_; }

 private:
  DiscountLists lists_;
  int firstExtraList_ = 0;
  const FrameParameters* params_ = nullptr;  // of the running frame
  RunWarnings* warnings_ = nullptr;
};

}  // namespace orv::reports
