#pragma once
// TdmBranchSales, the module behind branch_sales.h: its fields and what it keeps while it collects,
// for its source file and its tests (callers make it through branch_sales.h).
#include <memory>
#include <optional>
#include <vector>

#include "reports/sales/branch_sales.h"
#include "reports/core/collection_frame.h"
#include "reports/core/report_module.h"

namespace orv::reports {

class TdmBranchSales : public TdmReport, private BranchWorks {
 public:
  // DataModuleCreate: the base step, the module's fields, then "BranchSales.fr3".
  explicit TdmBranchSales(ReportContext& ctx);

 protected:
  // Runs the frame with its defaults over the report period, then the percentages.
  void CollectDataExecute(const CollectionRun& run) override;

 private:
  // Per-branch accumulator, cleared at the start of each branch.
  struct TDataRec {
    int32_t CEN_NO = 0;
    int32_t EST_NO = 0;
    QString EST_NAME;
    int32_t Trans = 0;
    double Total = 0, Taxes = 0, PCT = 0;
  };

  // One check of a branch as its detail row shows it.
  struct TCheck {
    int32_t billNo = 0;
    std::optional<xb::Date> date;
    QString phone, note, sendTime;
    double total = 0, taxes = 0;
  };
  // A branch's figures and, with details, its checks, kept apart from the other branches' until
  // its row is written.
  class BranchWork;
  std::unique_ptr<FrameModule> NewBranchWork(RunWarnings& warnings) override;
  // F8: the branch's row, after its checks' detail rows.
  void WriteBranch(const TDataRec& rec, const std::vector<TCheck>& checks);
  void SetPercentages();

  // The fields of SLSmmyy.DBF this module reads.
  struct SalesFields {
    FieldList list;
    IntField billNo = list.Int("BILL_NO");
    NumberField total = list.Number("TOTAL"), taxes = list.Number("TAXES");
    DateField date = list.Date("DATE");
    TextField phone = list.Text("PHONE"), note = list.Text("NOTE"), sendTime = list.Text("SEND_TIME");
  };

  const SalesFields sales_;
  bool details_ = false;
  // Fields of the datasets, added once.
  data::Field *trans_, *total_, *taxes_, *pct_;
  data::Field *subBranchId_, *billNo_, *saleDate_, *phone_, *custName_, *ordTotal_, *ordTaxes_, *sendTime_;
};

}  // namespace orv::reports
