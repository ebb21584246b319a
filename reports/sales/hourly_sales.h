#pragma once
// TdmHourlySales (report key 64): per branch 24 rows of one hour each, numbered from the hour
// at which the business day starts ("Start Time:"), with the checks, sales and taxes of the
// checks opened in that hour.
#include <memory>

namespace orv::reports {

class TdmReport;
struct ReportContext;

// The module (TdmHourlySales), its fields added and its template loaded.
std::unique_ptr<TdmReport> MakeHourlySales(ReportContext& ctx);

}  // namespace orv::reports
