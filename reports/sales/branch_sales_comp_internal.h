#pragma once
// TdmBranchSalesComp, the module behind branch_sales_comp.h: its fields and what it keeps while it
// collects, for its source file and its tests (callers make it through branch_sales_comp.h).
#include <array>

#include "reports/sales/branch_sales_comp.h"
#include "reports/core/collection_frame.h"
#include "reports/core/report_module.h"

namespace orv::reports {

class TdmBranchSalesComp : public TdmReport, private BranchWorks {
 public:
  static constexpr int kDays = 5;

  // DataModuleCreate: the base step, the module's fields, then "BranchSalesComparison.fr3".
  explicit TdmBranchSalesComp(ReportContext& ctx);

  // The comparison days of report date `d`: d, d - 1, d - 7, d - 35 and d - 364.
  static std::array<xb::Date, kDays> ComparisonDays(xb::Date d);
  // "Mon, Mar 6, 2017": a day as the template variables show it (English names, any locale).
  static QString DayText(xb::Date d);

 protected:
  // Runs the frame over the five days (five progress parts per branch), then sets "D1" .. "D5".
  void CollectDataExecute(const CollectionRun& run) override;

 private:
  // Per-branch accumulator, cleared at the start of each branch; index N - 1 is day N.
  struct TBranchSales {
    std::array<int32_t, kDays> Trans{};
    std::array<double, kDays> Net{};
  };

  // One branch's five days, kept apart until its row is written.
  class BranchWork;
  std::unique_ptr<FrameModule> NewBranchWork(RunWarnings& warnings) override;
  void WriteBranch(const Branch& branch, const TBranchSales& rec);

  struct SalesFields {
    FieldList list;
    NumberField total = list.Number("TOTAL");
  };

  const SalesFields sales_;
  std::array<data::Field*, kDays> trans_{}, net_{};
};

}  // namespace orv::reports
