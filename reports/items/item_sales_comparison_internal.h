#pragma once
// TdmItemSalesComparison, the module behind item_sales_comparison.h: its fields and what it keeps
// while it collects, for its source file and its tests (callers make it through
// item_sales_comparison.h).
#include "reports/items/item_sales_comparison.h"
#include "reports/items/item_sales_internal.h"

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
