#pragma once
// TdmItemSalesperRevenueCenter (report key 0x8000): per branch and item sold, the quantity,
// gross and net amount in each of the branch's revenue centres, rolled up per branch, group and
// revenue centre, per branch and revenue centre, and per revenue centre over all branches.
// Menus and revenue centres are the branch's own: read again at every branch.
#include <memory>

namespace orv::reports {

class TdmReport;
struct ReportContext;

// The module (TdmItemSalesperRevenueCenter), its fields added and its template loaded.
std::unique_ptr<TdmReport> MakeItemSalesperRevenueCenter(ReportContext& ctx);

}  // namespace orv::reports
