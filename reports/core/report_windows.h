#pragma once
// The windows an interactive run opens: the preview, the designer and a warning. The base
// module calls them through this interface, so the mail engine and the tests run without
// them; the console's implementation is QtReportWindows (reports/ui).
#include <QString>
#include <QStringList>
#include <vector>

namespace orv::reporting {
class DataSource;
class Report;
}  // namespace orv::reporting

namespace orv::reports {

class ReportWindows {
 public:
  virtual ~ReportWindows() = default;
  // Shows the prepared `report` modally, with `runWarnings` (what the run could not read;
  // none when empty) in view before its first page is read; returns when the preview is
  // closed. The report already holds the warnings pages, so whatever the preview exports
  // carries them.
  virtual void ShowPreview(reporting::Report& report, const QString& caption, const QStringList& runWarnings) = 0;
  // Opens the designer on `report`'s template modally, offering `sources` (the module's
  // datasets) in its data tree; it opens and saves templates in `templateFolder`, saving
  // under `templateFile` without asking. Returns when the designer is closed.
  virtual void ShowDesigner(reporting::Report& report, const std::vector<const reporting::DataSource*>& sources,
                            const QString& templateFolder, const QString& templateFile) = 0;
  // Shows `text` as a warning the user has to see (the run goes on afterwards).
  virtual void ShowWarning(const QString& text) = 0;
};

// The windows of a program without any (the mail engine, run_report): warnings go to
// standard error; a preview or the designer cannot be opened and is refused.
class HeadlessReportWindows : public ReportWindows {
 public:
  void ShowPreview(reporting::Report& report, const QString& caption,
                   const QStringList& runWarnings) override;  // throws ReportRunError
  void ShowDesigner(reporting::Report& report, const std::vector<const reporting::DataSource*>& sources,
                    const QString& templateFolder, const QString& templateFile) override;  // throws ReportRunError
  void ShowWarning(const QString& text) override;
};

}  // namespace orv::reports
