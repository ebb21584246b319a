#pragma once
// TdmSalesByGroupType (report key 16): per branch the period's taxes in ten tax slots and,
// under it, the quantity, gross and net amount of the items sold per group type (the classes
// of its menu groups); "Totals" sums each group type over all branches.
#include <memory>

namespace orv::reports {

class TdmReport;
struct ReportContext;

// The module (TdmSalesByGroupType), its fields added and its template loaded.
std::unique_ptr<TdmReport> MakeSalesByGroupType(ReportContext& ctx);

}  // namespace orv::reports
