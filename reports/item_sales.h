#pragma once
// TdmDailyItemSales (report key 32): per menu item the quantity, gross and net amount sold in
// the period, added up over all selected branches; one row per branch in "Data", one per
// counted item in "SubData" with its group.
#include <vector>

#include "reports/collection_frame.h"
#include "reports/item_lines.h"
#include "reports/menu_tables.h"
#include "reports/report_module.h"

namespace orv::reports {

class TdmDailyItemSales : public TdmReport, private FrameModule {
 public:
  // DataModuleCreate: the base step, the module's fields, then "TotalItemSales.fr3".
  explicit TdmDailyItemSales(ReportContext& ctx);

 protected:
  void CollectDataExecute(const CollectionRun& run) override;
  // The item rows stand alone (BranchID 0): no link to the branch rows; shown by group.
  void LinkDetails() override;
  void ReleaseCollection() noexcept override;

 private:
  // One item's totals over all branches.
  struct TSubData {
    bool counted = false;  // a sale or discount line of the item was read
    double Qty = 0, Gross = 0, Net = 0;
  };

  void BranchStarted(const Branch& branch) override;
  void CheckRead(const RowView& check, MonthTables& month) override;
  void BranchFinished(const Branch& branch) override;
  void AppendItemRows();

  struct SalesFields {
    FieldList list;
    IntField billNo = list.Int("BILL_NO");
  };
  const SalesFields sales_;
  const SaleLineFields lines_;
  const ItemDiscountFields discounts_;

  // Working data of one run.
  MenuTables menu_{MenuLoading::UntilFirstMenu};
  NumberChoice items_;
  std::vector<TSubData> totals_;  // [1..7200]
  CollectionFrame* frame_ = nullptr;
  RunWarnings* warnings_ = nullptr;

  data::Field *gNo_, *gName_, *itemNo_, *itemName_, *qty_, *gross_, *net_;
};

}  // namespace orv::reports
