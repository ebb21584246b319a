#pragma once
// TdmSalesByVal, the module behind sales_by_values.h: its fields and what it keeps while it
// collects, for its source file and its tests (callers make it through sales_by_values.h).
#include <array>
#include <cstdint>

#include "reports/sales/sales_by_values.h"
#include "reports/core/collection_frame.h"
#include "reports/core/report_module.h"

namespace orv::reports {

class TdmSalesByVal : public TdmReport, private BranchWorks {
 public:
  // DataModuleCreate: the base step, Count1 .. Count11, the detail fields (left empty), then
  // "SalesSumByVal.fr3".
  explicit TdmSalesByVal(ReportContext& ctx);

 protected:
  // Reads the limits (also the template's variables V1 .. V10), then runs the frame over the
  // report period, one pass over the checks.
  void CollectDataExecute(const CollectionRun& run) override;

 private:
  using Counts = std::array<int32_t, kValueBands>;
  // One branch's counts, kept apart until its row is written.
  class BranchWork;
  std::unique_ptr<FrameModule> NewBranchWork(RunWarnings& warnings) override;
  void WriteBranch(const Branch& branch, const Counts& counts);

  struct SalesFields {
    FieldList list;
    NumberField total = list.Number("TOTAL");
  };

  const SalesFields sales_;
  BandLimits limits_{};
  std::array<data::Field*, kValueBands> countFields_{};
};

}  // namespace orv::reports
