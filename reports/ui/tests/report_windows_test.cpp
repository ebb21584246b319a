// The report windows as the console wires them: QtReportWindows over the console's prompts,
// reached through a filter window's print button. The preview and the designer ask the user
// only through those prompts, and a run that could not read a branch opens its preview with
// the warnings in view; what the preview exports holds the same warnings pages as an export
// run of the same criteria.
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QRegularExpression>

#include "reporting/ui/designer_window.h"
#include "reporting/ui/page_view.h"
#include "reporting/ui/preview_window.h"
#include "reports/core/export_file.h"
#include "reports/core/run_warnings.h"
#include "reports/ui/companies_tree.h"
#include "reports/ui/qt_report_windows.h"
#include "reports/ui/tests/filter_window_fixture.h"
#include "testsupport/readers.h"
#include "testsupport/temp_folder.h"

namespace orv::reports::test {
namespace {

using testsupport::Squeezed;

class ConsoleReportWindowsTest : public FilterWindowFixture {
 protected:
  ConsoleReportWindowsTest()
      : FilterWindowFixture([](framework::UserPrompts& p) { return std::make_unique<QtReportWindows>(p); }) {}

  // EST_NO of the first branch folder the ledger lists in `state` ("data", "missing", ...).
  int BranchIn(const std::string& state) const {
    const Csv folders(chain_.chain / "ledger" / "folders.csv");
    for (const auto& r : folders.rows())
      if (r[folders.Col("state")] == state) return std::stoi(r[folders.Col("est_no")]);
    throw std::runtime_error("the chain has no branch folder in state " + state);
  }

  // The branch sales filter window with `branches` ticked over last month (December 2016).
  TfrmMain* BranchSalesOf(const std::vector<int>& branches) {
    LogIn(kAdministratorLevel);
    TfrmMain* w = Open(1);
    for (int est : branches) Tick(BranchNode(w->CompainesRzCheckTree, est));
    w->SetcxComboBox->setCurrentText(QStringLiteral("Last Month"));
    return w;
  }

  const QDate lastMonthFrom{2016, 12, 1}, lastMonthTo{2016, 12, 31};
};

// What the preview showed when it opened.
struct PreviewSeen {
  int opened = 0;
  bool noticeShown = false;
  bool noticeAbovePages = false;
  int page = -1;
  QString notice;
};

TEST_F(ConsoleReportWindowsTest, APreviewOpensWithItsRunWarningsInViewAndExportsThemAsAnExportRunDoes) {
  const int data = BranchIn("data"), missing = BranchIn("missing");
  struct WarningCase {
    const char* what;
    std::vector<int> branches;
    bool warned;
  };
  const std::vector<WarningCase> cases = {
      {"every branch read", {data}, false},
      {"a branch folder missing", {data, missing}, true},
  };
  const QRegularExpression missingWarning(
      QStringLiteral("^Branch %1 \\([^)]+\\): the folder .+ does not exist; its figures are zero$").arg(missing));
  for (const WarningCase& c : cases) {
    SCOPED_TRACE(c.what);
    prompts = testsupport::FakePrompts{};
    testsupport::TempFolder dir;
    const QString fromPreview = dir.filePath(QStringLiteral("preview.pdf"));
    PreviewSeen seen;
    prompts.onModal = [&](QDialog& dialog) -> int {
      auto* preview = qobject_cast<reporting::PreviewWindow*>(&dialog);
      if (!preview) {
        ADD_FAILURE() << "an unexpected modal window: " << dialog.windowTitle().toStdString();
        return QDialog::Rejected;
      }
      ++seen.opened;
      preview->show();
      QApplication::processEvents();
      QWidget* bar = preview->noticeBar();
      seen.noticeShown = bar->isVisible();
      seen.noticeAbovePages = bar->mapTo(preview, QPoint(0, bar->height())).y() <=
                              preview->pageView()->mapTo(preview, QPoint(0, 0)).y();
      seen.page = preview->currentPage();
      seen.notice = preview->notice();
      // The user exports from the preview; its file dialog is the console's prompts too.
      prompts.saveName = fromPreview;
      preview->ExportPdf();
      preview->reject();
      return QDialog::Rejected;
    };

    TfrmMain* w = BranchSalesOf(c.branches);
    w->btnPrint->click();
    w->close();

    ASSERT_TRUE(prompts.errors.empty()) << prompts.errors.join(" | ").toStdString();
    ASSERT_EQ(seen.opened, 1);
    EXPECT_EQ(prompts.modalTitles, QStringList{QStringLiteral("Preview - Branch Sales")});
    EXPECT_TRUE(prompts.warnings.empty()) << "nothing waits until the preview is closed: "
                                          << prompts.warnings.join(" | ").toStdString();
    EXPECT_EQ(seen.page, 0);
    EXPECT_EQ(seen.noticeShown, c.warned);
    const QString preview = testsupport::ReadPdfText(fromPreview.toStdString());
    const QString title = Squeezed(RunWarningsTitle());
    if (!c.warned) {
      EXPECT_TRUE(seen.notice.isEmpty()) << seen.notice.toStdString();
      EXPECT_FALSE(Squeezed(preview).contains(title)) << preview.toStdString();
      continue;
    }
    EXPECT_TRUE(seen.noticeAbovePages);
    const QStringList lines = seen.notice.split(u'\n');
    EXPECT_EQ(lines.front(), RunWarningsTitle());
    EXPECT_EQ(lines.filter(missingWarning).size(), 1) << seen.notice.toStdString();

    // The same criteria exported by a run without windows, as the mail engine exports them.
    runtime.Module(1).DisplayReport(false, kExportPdf, QDateTime(lastMonthFrom, QTime(0, 0)),
                                    QDateTime(lastMonthTo, QTime(0, 0)), QStringLiteral("Headless"));
    const QString headless = testsupport::ReadPdfText(chain_.MailFile(QStringLiteral("Headless.pdf")).toStdString());
    const QString flatPreview = Squeezed(preview), flatHeadless = Squeezed(headless);
    const qsizetype inPreview = flatPreview.indexOf(title), inHeadless = flatHeadless.indexOf(title);
    const qsizetype reportTitle = flatPreview.indexOf(QStringLiteral("BranchSales"));
    ASSERT_GE(reportTitle, 0) << preview.toStdString();
    EXPECT_GT(inPreview, reportTitle) << "the report's own pages come first";
    ASSERT_GT(inHeadless, 0) << headless.toStdString();
    EXPECT_EQ(flatPreview.mid(inPreview), flatHeadless.mid(inHeadless)) << preview.toStdString();
    for (const QString& line : lines.filter(missingWarning))
      EXPECT_TRUE(flatPreview.mid(inPreview).contains(Squeezed(line))) << preview.toStdString();
  }
}

TEST_F(ConsoleReportWindowsTest, TheDesignerAndItsPreviewAskThroughTheConsolesPrompts) {
  TfrmMain* w = BranchSalesOf({BranchIn("data")});
  w->cbDesign->setChecked(true);
  QStringList opened;  // the class of each modal window, in the order they were run
  prompts.onModal = [&](QDialog& dialog) -> int {
    opened << QString::fromLatin1(dialog.metaObject()->className());
    if (auto* designer = qobject_cast<reporting::DesignerWindow*>(&dialog)) {
      designer->Open();     // its file dialog: cancelled by the prompts
      designer->Preview();  // its preview: run by the prompts as well
    }
    return QDialog::Rejected;
  };
  w->btnPrint->click();
  ASSERT_TRUE(prompts.errors.empty()) << prompts.errors.join(" | ").toStdString();
  EXPECT_EQ(opened, (QStringList{QStringLiteral("orv::reporting::DesignerWindow"),
                                 QStringLiteral("orv::reporting::PreviewWindow")}));
  EXPECT_EQ(prompts.captions, QStringList{QStringLiteral("Open a report template")});

  // A warning of the report windows is the console's warning box.
  runtime.windows().ShowWarning(QStringLiteral("BranchSales.fr3 cannot be read."));
  EXPECT_EQ(prompts.warnings, QStringList{QStringLiteral("BranchSales.fr3 cannot be read.")});
}

}  // namespace
}  // namespace orv::reports::test
