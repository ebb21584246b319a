#pragma once
// TdmYTDSalesByMonth (report key 128): per branch the checks, guests, sales and taxes of each
// of the twelve months of the report date's year, read from the monthly sales tables without a
// session range (every check of a month counts, open sessions and pay type 0 included). The
// Totals dataset holds the twelve months added over all branches, for the report's chart.
#include <memory>

namespace orv::reports {

class TdmReport;
struct ReportContext;

// The module (TdmYTDSalesByMonth), its fields added and its template loaded.
std::unique_ptr<TdmReport> MakeYTDSalesByMonth(ReportContext& ctx);

}  // namespace orv::reports
