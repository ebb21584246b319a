#pragma once
// Export as an XML Spreadsheet 2003 workbook (SpreadsheetML), on the same cell grid as ".xls".
#include <QString>

#include "reporting/prepared_report.h"

namespace orv::reporting {

// Writes `r` to `path` (temporary file renamed over it). Throws ReportError on failure and
// leaves neither a partial file nor a changed older one.
void ExportSpreadsheetXml(const PreparedReport& r, const QString& path);

}  // namespace orv::reporting
