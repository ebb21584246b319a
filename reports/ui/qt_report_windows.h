#pragma once
// The console's report windows: the report preview, the report designer and a warning box,
// each modal and centred on the main window, run through the console's UserPrompts. The one
// place that opens them.
#include "reporting/ui/preview_window.h"
#include "reports/core/report_windows.h"

class QWidget;

namespace orv::framework {
class UserPrompts;
}

namespace orv::reports {

class QtReportWindows : public ReportWindows {
 public:
  // `prompts` must outlive the windows.
  explicit QtReportWindows(framework::UserPrompts& prompts, QWidget* parent = nullptr)
      : prompts_(prompts), parent_(parent) {}
  // The window the dialogs centre on (the main window once it exists; not owned).
  void SetParent(QWidget* parent) { parent_ = parent; }
  // How the preview sends its report by e-mail (empty: the preview opens a mail draft).
  void SetMailer(reporting::PreviewWindow::ReportMailer mailer) { mailer_ = std::move(mailer); }
  void ShowPreview(reporting::Report& report, const QString& caption) override;
  void ShowDesigner(reporting::Report& report, const std::vector<const reporting::DataSource*>& sources,
                    const QString& templateFolder, const QString& templateFile) override;
  void ShowWarning(const QString& text) override;

 private:
  framework::UserPrompts& prompts_;
  QWidget* parent_;
  reporting::PreviewWindow::ReportMailer mailer_;
};

}  // namespace orv::reports
