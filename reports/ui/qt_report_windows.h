#pragma once
// The console's report windows: the report preview, the report designer and a warning box,
// each modal and centred on the main window. The one place that opens them; every dialog they
// show, their own modal run included, goes through the console's UserPrompts.
#include "reporting/ui/preview_window.h"
#include "reports/core/report_windows.h"

class QWidget;

namespace orv::framework {
class UserPrompts;
}

namespace orv::reports {

class QtReportWindows : public ReportWindows {
 public:
  // `prompts` is the console's (not owned; it must outlive this object).
  explicit QtReportWindows(framework::UserPrompts& prompts, QWidget* parent = nullptr)
      : prompts_(prompts), parent_(parent) {}
  // The window the dialogs centre on (the main window once it exists; not owned).
  void SetParent(QWidget* parent) { parent_ = parent; }
  // How the preview sends its report by e-mail (empty: the preview opens a mail draft).
  void SetMailer(reporting::PreviewWindow::ReportMailer mailer) { mailer_ = std::move(mailer); }
  // The run's warnings stand in a bar above the pages, under their caption.
  void ShowPreview(reporting::Report& report, const QString& caption, const QStringList& runWarnings) override;
  void ShowDesigner(reporting::Report& report, const std::vector<const reporting::DataSource*>& sources,
                    const QString& templateFolder, const QString& templateFile) override;
  void ShowWarning(const QString& text) override;

 private:
  framework::UserPrompts& prompts_;
  QWidget* parent_;
  reporting::PreviewWindow::ReportMailer mailer_;
};

}  // namespace orv::reports
