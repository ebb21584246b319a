/*
 * Implements the windowless ReportWindows. Preview and designer requests throw ReportRunError
 * naming the caption or template file, and warnings are printed to standard error.
 */
#include "reports/core/report_windows.h"

#include <cstdio>

#include "reports/core/report_errors.h"

namespace orv::reports {

void HeadlessReportWindows::ShowPreview(reporting::Report&, const QString& caption, const QStringList&) {
  throw ReportRunError(QStringLiteral("\"%1\" cannot be previewed: this program has no windows").arg(caption));
}

void HeadlessReportWindows::ShowDesigner(reporting::Report&, const std::vector<const reporting::DataSource*>&,
                                         const QString&, const QString& templateFile) {
  throw ReportRunError(QStringLiteral("%1 cannot be designed: this program has no windows").arg(templateFile));
}

void HeadlessReportWindows::ShowWarning(const QString& text) {
  // Converted with the local 8-bit encoding before printing, since fprintf takes bytes.
  std::fprintf(stderr, "warning: %s\n", text.toLocal8Bit().constData());
}

}  // namespace orv::reports
