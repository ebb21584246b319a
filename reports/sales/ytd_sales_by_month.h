#pragma once
// TdmYTDSalesByMonth (report key 128): per branch the checks, guests, sales and taxes of each
// of the twelve months of the report date's year, read from the monthly sales tables without a
// session range (every check of a month counts, open sessions and pay type 0 included). The
// Totals dataset holds the twelve months added over all branches, for the report's chart.
#include <array>

#include "reports/core/collection_frame.h"
#include "reports/core/report_module.h"

namespace orv::reports {

class TdmYTDSalesByMonth : public TdmReport, private FrameModule {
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

  void BranchStarted(const Branch& branch) override;
  void CheckRead(const RowView& check, MonthTables& month) override;
  void BranchFinished(const Branch& branch) override;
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
  Year branch_{};  // the branch being read
  Year all_{};     // every branch read so far
  std::array<MonthColumns, 12> columns_{};
  data::Field *totMonth_, *totName_, *totTrans_, *totCust_, *totSales_, *totTaxes_;
};

}  // namespace orv::reports
