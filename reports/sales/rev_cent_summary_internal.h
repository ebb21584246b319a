#pragma once
// TdmRevCentSummary, the module behind rev_cent_summary.h: its fields and what it keeps while it
// collects, for its source file and its tests (callers make it through rev_cent_summary.h).
#include <map>
#include <set>
#include <utility>
#include <vector>

#include "reports/sales/rev_cent_summary.h"
#include "reports/core/collection_frame.h"
#include "reports/core/report_module.h"

namespace orv::reports {

class TdmRevCentSummary : public TdmReport, private BranchWorks {
 public:
  // DataModuleCreate: the base step, the module's fields, then "RevCentSummary.fr3".
  explicit TdmRevCentSummary(ReportContext& ctx);

 protected:
  // Runs the frame over the report period (RCFilter not applied; on an interactive run only the
  // revenue centres the user may see, checks and rows), then the totals.
  void CollectDataExecute(const CollectionRun& run) override;
  // The base link on BranchID, the detail rows ordered by branch and revenue centre.
  void LinkDetails() override;

 private:
  // One revenue centre of the branch being read (slot n - 1 is revenue centre n).
  struct TDataRec {
    QString RCName;
    int32_t Qty = 0, Cust = 0;
    double Sales = 0, Taxes = 0;
  };

  // One branch's revenue centres, kept apart until its rows are written.
  class BranchWork;
  std::unique_ptr<FrameModule> NewBranchWork(RunWarnings& warnings) override;
  // F8: the branch row, its centres' detail rows, and their figures into the totals.
  void WriteBranch(const Branch& branch, const std::vector<TDataRec>& centres);
  void AppendTotals();

  struct SalesFields {
    FieldList list;
    IntField revCenter = list.Int("REV_CENTER"), peopleNo = list.Int("PEOPLE_NO");
    NumberField total = list.Number("TOTAL"), taxes = list.Number("TAXES");
  };
  struct RevCentFields {
    FieldList list;
    TextField name = list.Text("RC_NAME");
  };

  const SalesFields sales_;
  const RevCentFields revCent_;
  std::set<std::pair<int32_t, int32_t>> written_;  // (BranchID, RCNo) of the detail rows
  struct Sums {
    QString name;  // the first branch's name for the number
    double qty = 0, cust = 0, sales = 0, taxes = 0;
  };
  std::map<int32_t, Sums> totals_;  // by revenue-centre number, over all branches
  data::Field *subBranchId_, *rcNo_, *rcName_, *qty_, *cust_, *subSales_, *subTaxes_;
  data::Field *totRcNo_, *totName_, *sumQty_, *sumCust_, *sumSales_, *sumTaxes_;
};

}  // namespace orv::reports
