#include "reports/ui/qt_report_windows.h"

#include <QDir>
#include <QMessageBox>

#include "reporting/report.h"
#include "reporting/ui/designer_window.h"
#include "reporting/ui/preview_window.h"

namespace orv::reports {

void QtReportWindows::ShowPreview(reporting::Report& report, const QString& caption) {
  reporting::PreviewWindow preview(parent_);
  preview.setWindowTitle(caption);
  preview.SetReport(report.prepared());
  preview.SetMailer(mailer_);
  if (prompts_) {
    preview.SetPrompts(prompts_);
    prompts_->ExecModal(preview);
  } else {
    preview.exec();
  }
}

void QtReportWindows::ShowDesigner(reporting::Report& report, const std::vector<const reporting::DataSource*>& sources,
                                   const QString& templateFolder, const QString& templateFile) {
  reporting::DesignerWindow designer(&report, sources, parent_);
  designer.SetTemplateFolder(templateFolder);
  designer.SetTemplateFile(QDir(templateFolder).filePath(templateFile));
  if (prompts_) {
    designer.SetPrompts(prompts_);
    prompts_->ExecModal(designer);
  } else {
    designer.exec();
  }
}

void QtReportWindows::ShowWarning(const QString& text) {
  if (prompts_) return prompts_->ShowWarning(parent_, text);
  QMessageBox::warning(parent_, QStringLiteral("Orvenstar Reports"), text);
}

}  // namespace orv::reports
