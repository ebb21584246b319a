#pragma once
// TdmCashTraySummary (report key 4): per branch the period's takings in twenty pay-type slots
// (amount and count), the payments' tips, card fees and cash back, and the drawer and login
// totals of the period's sessions.
#include <memory>

namespace orv::reports {

class TdmReport;
struct ReportContext;

// The module (TdmCashTraySummary), its fields added and its template loaded.
std::unique_ptr<TdmReport> MakeCashTraySummary(ReportContext& ctx);

}  // namespace orv::reports
