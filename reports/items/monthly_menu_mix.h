#pragma once
// TdmBranchMonthlyMenumix (report key 0x10000): per branch and item sold, the quantity of each
// month of the period start's year, January to December, with the item's share of that month's
// counted quantity, its year total and its share of the branch's year. No session range: the
// sales tables of the twelve months are read whole; each branch's own menu names its items.
#include <memory>

namespace orv::reports {

class TdmReport;
struct ReportContext;

// The module (TdmBranchMonthlyMenumix), its fields added and its template loaded.
std::unique_ptr<TdmReport> MakeBranchMonthlyMenumix(ReportContext& ctx);

}  // namespace orv::reports
