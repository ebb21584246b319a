#pragma once
// TdmYTDSalesByMonth, the module behind ytd_sales_by_month.h: its fields and what it keeps while it
// collects, for its source file and its tests (callers make it through ytd_sales_by_month.h).
#include <array>

#include "reports/sales/ytd_sales_by_month.h"
#include "reports/core/collection_frame.h"
#include "reports/core/report_module.h"

namespace orv::reports {

class TdmYTDSalesByMonth : public TdmReport, private BranchWorks {
 public:
  // DataModuleCreate: the base step, Trans1, Cust1, Sales1, Taxes1 ... Taxes12, the Totals
  // fields, then "YTDSalesMonth.fr3".
  explicit TdmYTDSalesByMonth(ReportContext& ctx);

 protected:
  // Runs the frame over January to December of the period start's year.
  void CollectDataExecute(const CollectionRun& run) override;

 private:
  struct MonthFigures {
    int32_t trans = 0, cust = 0;
    double sales = 0, taxes = 0;
  };
  using Year = std::array<MonthFigures, 12>;

  // One branch's twelve months, kept apart until its row is written and added to the totals.
  class BranchWork;
  std::unique_ptr<FrameModule> NewBranchWork(RunWarnings& warnings) override;
  void WriteBranch(const Branch& branch, const Year& year);
  void WriteTotals();

  struct SalesFields {
    FieldList list;
    IntField people = list.Int("PEOPLE_NO");
    NumberField total = list.Number("TOTAL"), taxes = list.Number("TAXES");
  };
  struct MonthColumns {
    data::Field *trans, *cust, *sales, *taxes;
  };

  const SalesFields sales_;
  Year all_{};  // every branch written so far
  std::array<MonthColumns, 12> columns_{};
  data::Field *totMonth_, *totName_, *totTrans_, *totCust_, *totSales_, *totTaxes_;
};

}  // namespace orv::reports
