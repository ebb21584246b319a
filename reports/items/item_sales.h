#pragma once
// Per menu item the quantity, gross, net (and cost) sold, added up over all selected branches,
// for one period (item sales) or two side by side (the comparison): one row per branch in
// "Data", one per counted item in "SubData" with its group (BranchID 0).
// TdmDailyItemSales (report key 32) is the one-period report.
#include <memory>

namespace orv::reports {

class TdmReport;
struct ReportContext;

// The module (TdmDailyItemSales), its fields added and its template loaded.
std::unique_ptr<TdmReport> MakeDailyItemSales(ReportContext& ctx);

}  // namespace orv::reports
