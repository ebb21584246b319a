#pragma once
// TdmRevCentSummary (report key 8): under each branch its revenue centres (the rows of its
// REVCENT.DBF) with the period's checks, guests, sales and taxes, and per revenue-centre number
// the sums over all branches in "Totals".
#include <memory>

namespace orv::reports {

class TdmReport;
struct ReportContext;

// The module (TdmRevCentSummary), its fields added and its template loaded.
std::unique_ptr<TdmReport> MakeRevCentSummary(ReportContext& ctx);

}  // namespace orv::reports
