#pragma once
// Excel 97-2003 workbook export: BIFF8 records in the "Workbook" stream of an OLE2 compound
// file. Numbers become NUMBER or RK cells holding the printed figure, dates the same with a date
// format, texts LABELSST cells over a UTF-16 shared string table; the page layout becomes a
// cell grid (cell_grid.h) with page breaks between the report's pages.
#include <QByteArray>
#include <QString>

#include "reporting/prepared_report.h"

namespace orv::reporting {

// The BIFF8 "Workbook" stream of `r` (without the compound file around it); a sheet holds at
// most `maxRows` rows and the next sheet starts at a page boundary. The sheets are named after
// `name` (the report's title when empty).
QByteArray BuildXlsWorkbook(const PreparedReport& r, int maxRows = 65536, const QString& name = {});
// Writes `r` as ".xls" to `path` (temporary file renamed over it), the cells going to the file
// page by page rather than held whole; a sheet holds at most `maxRows` rows. The sheets are
// named after the report's title, or the file's base name when it has none. Throws ReportError
// on failure and leaves neither a partial file nor a changed older one.
void ExportXls(const PreparedReport& r, const QString& path, int maxRows = 65536);

}  // namespace orv::reporting
