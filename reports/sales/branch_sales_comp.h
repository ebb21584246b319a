#pragma once
// TdmBranchSalesComp (report key 2): per branch the checks and sales of the report date beside
// the day before, the same weekday one and five weeks before and 52 weeks before; each day
// reads the sessions that opened on it. The five dates reach the template as "D1" .. "D5".
#include <memory>

namespace orv::reports {

class TdmReport;
struct ReportContext;

// The module (TdmBranchSalesComp), its fields added and its template loaded.
std::unique_ptr<TdmReport> MakeBranchSalesComp(ReportContext& ctx);

}  // namespace orv::reports
