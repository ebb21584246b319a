#pragma once
// TdmDailyItemSales, the module behind item_sales.h: its fields and what it keeps while it
// collects, for its source file and its tests (callers make it through item_sales.h).
#include <vector>

#include "reports/items/item_sales.h"
#include "reports/items/item_lines.h"
#include "reports/items/item_report.h"

namespace orv::reports {

class ItemTotalsReport : public ItemReport, private BranchWorks {
 protected:
  struct Shape {
    int periods;                      // 1 or 2
    bool cost;                        // a Cost column per period
    NumberChoice::EmptyRow emptyItems;  // what an "Items" row with an empty value selects
  };
  // Adds the detail fields: GNo, GName, ItemNo, ItemName, then per period Qty, Gross, Net
  // (Cost), the second period's named with a "2".
  ItemTotalsReport(ReportContext& ctx, const ReportKind& kind, Shape shape);

  // Runs the frame over `walks` (walk i fills period i; item discounts lower the first
  // period's net only), then writes the item rows.
  void Collect(const CollectionRun& run, const std::vector<Walk>& walks);
  // The item rows stand alone: no link to the branch rows; shown by group.
  void LinkDetails() override;
  void ReleaseItems() noexcept override;

 private:
  struct Figures {
    double Qty = 0, Gross = 0, Net = 0, Cost = 0;
  };
  // One item's figures, per period: of one branch, or of all branches merged so far.
  struct TSubData {
    bool counted = false;  // a sale or discount line of the item was read
    Figures range[2];
  };
  using Totals = std::vector<TSubData>;  // [1..7200]

  // One branch's totals by item, added to the run's when the branch's turn comes; every run
  // adds them the same way, so the figures do not depend on the thread count.
  class BranchWork;
  std::unique_ptr<FrameModule> NewBranchWork(RunWarnings& warnings) override;
  // F8: the branch row, the menu as the policy reads it at this branch, the branch's totals
  // into the run's.
  void MergeBranch(const Branch& branch, const Totals& branchTotals);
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
  const Shape shape_;

  NumberChoice items_;
  Totals totals_;  // of the branches merged so far

  data::Field *gNo_, *gName_, *itemNo_, *itemName_;
  data::Field* figures_[2][4] = {};  // per period: Qty, Gross, Net, Cost
};

class TdmDailyItemSales : public ItemTotalsReport {
 public:
  // DataModuleCreate: the base step, the module's fields, then "TotalItemSales.fr3".
  explicit TdmDailyItemSales(ReportContext& ctx);

 protected:
  void CollectDataExecute(const CollectionRun& run) override;
};

}  // namespace orv::reports
