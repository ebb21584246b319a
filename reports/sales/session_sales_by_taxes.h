#pragma once
// TdmSalesbytaxes (report key 0x4000): one row per branch and session of the report period —
// the session's date, guests, sales, taxes and its tax amounts split by tax number 1 to 10 from
// the monthly tax tables. A session whose checks lie in two months gives one row; a tax line
// whose number lies outside 1 .. 10 counts nowhere and becomes a run warning, and a missing tax
// table leaves the month's taxes at zero with a warning.
#include <memory>

namespace orv::reports {

class TdmReport;
struct ReportContext;

// The module (TdmSalesbytaxes), its fields added and its template loaded.
std::unique_ptr<TdmReport> MakeSalesbytaxes(ReportContext& ctx);

}  // namespace orv::reports
