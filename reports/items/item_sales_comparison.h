#pragma once
// TdmItemSalesComparison (report key 512): per menu item the quantity, gross, net and cost of
// two periods side by side, added up over all selected branches. The first period follows the
// report's open-session choice and lowers net by the item discounts; the second always counts a
// still-open last session and reads no item discounts. An empty "Items" row counts every item.
#include "reports/items/item_sales.h"

namespace orv::reports {

class TdmItemSalesComparison : public ItemTotalsReport {
 public:
  // DataModuleCreate: the base step, the module's fields, then "ItemSalesComparison.fr3".
  explicit TdmItemSalesComparison(ReportContext& ctx);

 protected:
  // Throws ReportRunError when the run has no second period.
  void CollectDataExecute(const CollectionRun& run) override;
};

}  // namespace orv::reports
