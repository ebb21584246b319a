#pragma once
// TdmBranchSales (report key 1): per branch the number of checks, their total and taxes and
// the branch's share of all branches' total; with details, one row per check under its
// branch. The collection frame in its plainest form.
#include <memory>

namespace orv::reports {

class TdmReport;
struct ReportContext;

// The module (TdmBranchSales), its fields added and its template loaded.
std::unique_ptr<TdmReport> MakeBranchSales(ReportContext& ctx);

}  // namespace orv::reports
