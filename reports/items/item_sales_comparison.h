#pragma once
// TdmItemSalesComparison (report key 512): per menu item the quantity, gross, net and cost of
// two periods side by side, added up over all selected branches. The first period follows the
// report's open-session choice and lowers net by the item discounts; the second always counts a
// still-open last session and reads no item discounts. An empty "Items" row counts every item.
#include <memory>

namespace orv::reports {

class TdmReport;
struct ReportContext;

// The module (TdmItemSalesComparison), its fields added and its template loaded.
std::unique_ptr<TdmReport> MakeItemSalesComparison(ReportContext& ctx);

}  // namespace orv::reports
