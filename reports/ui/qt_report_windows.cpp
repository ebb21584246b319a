/*
 * Opens the console's report windows modally: the preview and the designer are built on the stack,
 * parented to the stored window and set up, then ExecModal runs them, so each Show call returns
 * only after the user closes that window. The designer's template file is resolved inside the
 * template folder.
 */
#include "reports/ui/qt_report_windows.h"

#include <QDir>

#include "framework/user_prompts.h"
#include "reporting/report.h"
#include "reporting/ui/designer_window.h"
#include "reporting/ui/preview_window.h"

namespace orv::reports {

void QtReportWindows::ShowPreview(reporting::Report& report, const QString& caption) {
  reporting::PreviewWindow preview(parent_);
  preview.setWindowTitle(caption);
  preview.SetReport(report.prepared());
  preview.SetMailer(mailer_);
  prompts_.ExecModal(preview);
}

void QtReportWindows::ShowDesigner(reporting::Report& report, const std::vector<const reporting::DataSource*>& sources,
                                   const QString& templateFolder, const QString& templateFile) {
  reporting::DesignerWindow designer(&report, sources, parent_);
  designer.SetTemplateFolder(templateFolder);
  designer.SetTemplateFile(QDir(templateFolder).filePath(templateFile));
  prompts_.ExecModal(designer);
}

void QtReportWindows::ShowWarning(const QString& text) {
  prompts_.ShowWarning(parent_, text);
}

}  // namespace orv::reports
