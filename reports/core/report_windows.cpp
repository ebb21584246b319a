#include "reports/core/report_windows.h"

#include <cstdio>

#include "reports/core/report_errors.h"
#include "reports/core/run_warnings.h"

namespace orv::reports {

void ReportWindows::ShowRunWarnings(const QStringList& warnings) {
  ShowWarning(RunWarningsTitle() + QStringLiteral("\n\n") + warnings.join(QLatin1Char('\n')));
}

void HeadlessReportWindows::ShowPreview(reporting::Report&, const QString& caption) {
  throw ReportRunError(QStringLiteral("\"%1\" cannot be previewed: this program has no windows").arg(caption));
}

void HeadlessReportWindows::ShowDesigner(reporting::Report&, const std::vector<const reporting::DataSource*>&,
                                         const QString&, const QString& templateFile) {
  throw ReportRunError(QStringLiteral("%1 cannot be designed: this program has no windows").arg(templateFile));
}

void HeadlessReportWindows::ShowWarning(const QString& text) {
  std::fprintf(stderr, "warning: %s\n", text.toLocal8Bit().constData());
}

void HeadlessReportWindows::ShowRunWarnings(const QStringList& warnings) {
  for (const QString& w : warnings) ShowWarning(w);
}

}  // namespace orv::reports
