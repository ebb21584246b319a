#pragma once
// TdmItemSalesComparison (report key 512): per menu item the quantity, gross, net and cost of
// two periods side by side, added up over all selected branches. The first period follows the
// report's open-session choice and lowers net by the item discounts; the second always counts a
// still-open last session and reads no item discounts.
#include <vector>

#include "reports/collection_frame.h"
#include "reports/item_lines.h"
#include "reports/menu_tables.h"
#include "reports/report_module.h"

namespace orv::reports {

class TdmItemSalesComparison : public TdmReport, private FrameModule {
 public:
  // DataModuleCreate: the base step, the module's fields, then "ItemSalesComparison.fr3".
  explicit TdmItemSalesComparison(ReportContext& ctx);

 protected:
  // Throws ReportRunError when the run has no second period.
  void CollectDataExecute(const CollectionRun& run) override;
  // The item rows stand alone (BranchID 0): no link to the branch rows; shown by group.
  void LinkDetails() override;
  void ReleaseCollection() noexcept override;

 private:
  struct Figures {
    double Qty = 0, Gross = 0, Net = 0, Cost = 0;
  };
  // One item's figures over all branches, per period.
  struct TSubData {
    bool counted = false;
    Figures range[2];
  };

  void BranchStarted(const Branch& branch) override;
  void CheckRead(const RowView& check, MonthTables& month) override;
  void AppendItemRows();

  struct SalesFields {
    FieldList list;
    IntField billNo = list.Int("BILL_NO");
  };
  struct LineFields : SaleLineFields {
    NumberField cost = list.Number("COST");
  };
  const SalesFields sales_;
  const LineFields lines_;
  const ItemDiscountFields discounts_;

  MenuTables menu_{MenuLoading::UntilFirstMenu};
  NumberChoice items_;
  std::vector<TSubData> totals_;  // [1..7200]
  CollectionFrame* frame_ = nullptr;
  RunWarnings* warnings_ = nullptr;

  data::Field *gNo_, *gName_, *itemNo_, *itemName_;
  data::Field* figures_[2][4];  // per period: Qty, Gross, Net, Cost
};

}  // namespace orv::reports
