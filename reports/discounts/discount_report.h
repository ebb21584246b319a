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

class DiscountReport : public TdmReport, private BranchWorks {
 public:
  // The kinds a row books (its `flag`).
  enum Kind : int32_t { kCheckDiscount = 1, kCoupon = 2, kItemDiscount = 3 };

 protected:
  DiscountReport(ReportContext& ctx, const ReportKind& kind) : TdmReport(ctx, kind) {}

  // Runs the frame over the report period with `details` (prefix and fields, in this order)
  // and `lists` beyond the discount and coupon lists, the branches worked at once by the
  // module's works (NewBranchWork); then orders tblData by `indexFields`.
  void RunFrame(const CollectionRun& run, const FieldList& salesFields,
                const std::vector<std::pair<std::string, FieldList>>& details, std::vector<ListTableSpec> lists,
                const QString& indexFields, CollectionFrame::Branches branches = CollectionFrame::Branches::AtOnce);

  // What the work of every branch of a discount module does: the branch's discount and coupon
  // lists, its month's missing detail tables warned of. A module's work derives from it and
  // keeps its bookings; its overrides call these first.
  class Work : public FrameModule {
   public:
    Work(const DiscountReport& report, RunWarnings& warnings)
        : report_(report), warnings_(warnings), lists_(report.lists_) {}
    void BranchStarted(const Branch& branch) override { lists_.Load(branch); }
    void MonthStarted(MonthTables& month) override { WarnMissingDetails(month, *report_.params_, warnings_); }

   protected:
    const DiscountLists& lists() const { return lists_; }
    // The branch's i-th list of those RunFrame was given.
    const ListTable& ExtraList(const Branch& branch, int i) const { return branch.List(report_.firstExtraList_ + i); }
    // The branch's warnings.
    RunWarnings& warnings() { return warnings_; }
    const ReportOptions& options() const { return report_.options(); }

   private:
    const DiscountReport& report_;
    RunWarnings& warnings_;
    DiscountLists lists_;  // the branch's
  };

 private:
  DiscountLists lists_;  // where the frame reads the lists; each branch's work loads its own
  int firstExtraList_ = 0;
  const FrameParameters* params_ = nullptr;  // of the running frame
};

}  // namespace orv::reports
