#pragma once
// PDF export through Qt's PDF writer: selectable text with embedded font subsets, compressed
// streams, creator "Orvenstar Reports".
#include <QString>

#include "reporting/prepared_report.h"

namespace orv::reporting {

// Writes `r` to `path` (temporary file renamed over it). Throws ReportError on failure and
// leaves neither a partial file nor a changed older one. An empty report gives one blank page.
void ExportPdf(const PreparedReport& r, const QString& path);

}  // namespace orv::reporting
