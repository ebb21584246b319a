#pragma once
// TdmRefunds (report key 1024): every refunded sale line of the selected branches in the period,
// one detail row each under its branch: when it was ordered, the check, the item, quantity,
// amount and the employee. Nothing is added up.
#include <memory>

namespace orv::reports {

class TdmReport;
struct ReportContext;

// The module (TdmRefunds), its fields added and its template loaded.
std::unique_ptr<TdmReport> MakeRefunds(ReportContext& ctx);

}  // namespace orv::reports
