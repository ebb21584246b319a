#pragma once
// TdmMenumixforaperiod (report key 0x20000): the selected branches side by side item by item
// over the report period: for every item of the first selected branch's menu, each branch's
// quantity sold and its share of the branch's counted quantity, with totals per branch and
// group and per branch. Sales of every branch are matched to that one menu by item number;
// each branch is known by its own EST_NO and name.
#include <memory>

namespace orv::reports {

class TdmReport;
struct ReportContext;

// The module (TdmMenumixforaperiod), its fields added and its template loaded.
std::unique_ptr<TdmReport> MakeMenumixforaperiod(ReportContext& ctx);

}  // namespace orv::reports
