#pragma once
// The console's report windows: the report preview, the report designer and a warning box,
// each modal and centred on the main window. The one place that opens them.
#include "reports/report_windows.h"

class QWidget;

namespace orv::reports {

class QtReportWindows : public ReportWindows {
 public:
  explicit QtReportWindows(QWidget* parent = nullptr) : parent_(parent) {}
  void ShowPreview(reporting::Report& report, const QString& caption) override;
  void ShowDesigner(reporting::Report& report, const std::vector<const reporting::DataSource*>& sources,
                    const QString& templateFolder, const QString& templateFile) override;
  void ShowWarning(const QString& text) override;

 private:
  QWidget* parent_;
};

}  // namespace orv::reports
