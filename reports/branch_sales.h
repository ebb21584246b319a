#pragma once
// TdmBranchSales (report key 1): per branch the number of checks, their total and taxes and
// the branch's share of all branches' total; with details, one row per check under its
// branch. The collection frame in its plainest form.
#include "reports/collection_frame.h"
#include "reports/report_module.h"

namespace orv::reports {

class TdmBranchSales : public TdmReport, private FrameModule {
 public:
  // DataModuleCreate: the base step, the module's fields, then "BranchSales.fr3".
  explicit TdmBranchSales(ReportContext& ctx);

  // The frame parameters of this module (the frame's defaults, with the fields it reads).
  static FrameParameters Parameters();

 protected:
  void CollectDataExecute() override;

 private:
  // Per-branch accumulator, cleared at the start of each branch.
  struct TDataRec {
    int32_t CEN_NO = 0;
    int32_t EST_NO = 0;
    QString EST_NAME;
    int32_t Trans = 0;
    double Total = 0, Taxes = 0, PCT = 0;
  };

  void BranchStarted(const Branch& branch) override;
  void CheckRead(const RowView& check, MonthTables& month) override;
  void BranchFinished(const Branch& branch) override;
  void SetPercentages();

  TDataRec rec_;
  bool details_ = false;
  // Fields of the datasets, looked up once.
  data::Field *coId_, *branchId_, *branchName_, *trans_, *total_, *taxes_, *pct_;
  data::Field *subBranchId_, *billNo_, *saleDate_, *phone_, *custName_, *ordTotal_, *ordTaxes_, *sendTime_;
};

}  // namespace orv::reports
