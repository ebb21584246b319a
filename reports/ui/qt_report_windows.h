#pragma once
// The console's report windows: the report preview, the report designer and a warning box,
// each modal and centred on the main window. The one place that opens them.
#include "framework/user_prompts.h"
#include "reporting/ui/preview_window.h"
#include "reports/core/report_windows.h"

class QWidget;

namespace orv::reports {

class QtReportWindows : public ReportWindows {
 public:
  explicit QtReportWindows(QWidget* parent = nullptr) : parent_(parent) {}
  // The window the dialogs centre on (the main window once it exists; not owned).
  void SetParent(QWidget* parent) { parent_ = parent; }
  // How the preview sends its report by e-mail (empty: the preview opens a mail draft).
  void SetMailer(reporting::PreviewWindow::ReportMailer mailer) { mailer_ = std::move(mailer); }
  // The console's dialogs (not owned): the preview and the designer run through its ExecModal
  // and ask through it, the warning is its ShowWarning. Unset: the real dialogs.
  void SetPrompts(framework::UserPrompts* prompts) { prompts_ = prompts; }
  void ShowPreview(reporting::Report& report, const QString& caption) override;
  void ShowDesigner(reporting::Report& report, const std::vector<const reporting::DataSource*>& sources,
                    const QString& templateFolder, const QString& templateFile) override;
  void ShowWarning(const QString& text) override;

 private:
  QWidget* parent_;
  reporting::PreviewWindow::ReportMailer mailer_;
  framework::UserPrompts* prompts_ = nullptr;
};

}  // namespace orv::reports
