// The preview window, driven as a user would and checked on offscreen screenshots.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QTest>
#include <QTreeWidget>
#include <QUrlQuery>
#include <algorithm>

#include "reporting/ui/mail_draft.h"
#include "reporting/ui/page_view.h"
#include "reporting/ui/prepared_file.h"
#include "reporting/ui/preview_window.h"
#include "reporting/ui/report_printer.h"
#include "reporting/ui/text_search.h"
#include "sales_sample.h"
#include "testsupport/temp_folder.h"
#include "ui_fixtures.h"

namespace orv::reporting {
namespace {

using test::DarkBounds;
using test::DarkPixels;
using test::FakePrompts;
using test::MakePages;

class PreviewTest : public ::testing::Test {
 protected:
  void Open(PreparedReport r) {
    w.resize(1000, 760);
    w.SetReport(std::move(r));
    w.show();
    QApplication::processEvents();
  }
  QImage Shot() { return w.pageView()->viewport()->grab().toImage(); }
  QRect Where(int page, QRectF mm) { return w.pageView()->MapToViewport(page, mm).toAlignedRect(); }

  FakePrompts prompts;
  PreviewWindow w{prompts};
};

TEST_F(PreviewTest, ShowsTheTextWhereThePageHasIt) {
  PreparedReport r = MakePages(3);
  test::AddText(r, 0, "Orvenstar branch sales", 20, 60, 120, 10);
  r.outline = {{"Company 1", 0, 20, -1}, {"Branch 1", 1, 20, 0}};
  r.outlineVisible = true;
  Open(std::move(r));
  w.SetZoom(1.0);
  const QImage shot = Shot();
  EXPECT_GT(DarkPixels(shot, Where(0, {20, 60, 120, 10})), 200);  // the text
  EXPECT_GT(DarkPixels(shot, Where(0, {20, 40, 20, 10})), 2000);  // page 1's box
  EXPECT_EQ(DarkPixels(shot, Where(0, {20, 80, 150, 40})), 0);    // nothing printed there
  EXPECT_EQ(DarkPixels(shot, Where(0, {60, 40, 20, 10})), 0);     // where page 2 has its box
}

TEST_F(PreviewTest, PreparedSalesReportLooksRight) {
  test::SalesSample data;
  Report report;
  report.SetTemplate(test::SalesTemplate());
  report.SetDataSource(&data.data);
  report.SetOutlineVisible(true);
  Open(report.Prepare());
  ASSERT_GE(w.pageCount(), 2);
  EXPECT_TRUE(w.isOutlineVisible());
  EXPECT_EQ(w.outlineTree()->topLevelItemCount(), 2);  // the two companies
  // A branch name is drawn where its text item is.
  const TextMatch m = FindText(w.report(), "Riverside 3", 0, -1);
  ASSERT_TRUE(m.found());
  const DrawItem& it = w.report().pages[m.page].items[m.item];
  w.GoToPage(m.page);
  QApplication::processEvents();
  EXPECT_GT(DarkPixels(Shot(), Where(m.page, {it.x, it.y, it.w, it.h})), 30);
  // Back on the first page with the companies opened: their branches listed on screen, and
  // the view shows page 1 again.
  w.FirstPage();
  w.outlineTree()->expandToDepth(0);
  QApplication::processEvents();
  EXPECT_EQ(w.currentPage(), 0);
  const QTreeWidgetItem* company = w.outlineTree()->topLevelItem(0);
  ASSERT_GT(company->childCount(), 0);
  EXPECT_TRUE(company->isExpanded());
  EXPECT_FALSE(w.outlineTree()->visualItemRect(company->child(0)).isEmpty());
  const std::vector<DrawItem> items = w.report().pages[0].items.ToVector();
  const auto text = std::find_if(items.begin(), items.end(),
                                 [](const DrawItem& i) { return i.kind == ItemKind::Text && !i.text.trimmed().isEmpty(); });
  ASSERT_NE(text, items.end());
  EXPECT_GT(DarkPixels(Shot(), Where(0, {text->x, text->y, text->w, text->h})), 10) << text->text.toStdString();
}

TEST_F(PreviewTest, ZoomScalesTheRenderedPage) {
  Open(MakePages(2));
  const QRectF text(20, 20, 80, 8);
  w.SetZoom(1.0);
  const QRect at100 = DarkBounds(Shot(), Where(0, text));
  w.SetZoom(2.0);
  const QRect at200 = DarkBounds(Shot(), Where(0, text));
  ASSERT_FALSE(at100.isEmpty());
  EXPECT_NEAR(at200.width(), 2.0 * at100.width(), 0.1 * at100.width());
  EXPECT_NEAR(at200.height(), 2.0 * at100.height(), 0.15 * at100.height());
  w.ZoomOut();
  EXPECT_NEAR(w.pageView()->zoom(), 1.5, 1e-9);
  w.ZoomIn();
  EXPECT_NEAR(w.pageView()->zoom(), 2.0, 1e-9);
  w.FitWidth();  // the page fills the view's width but for the gaps
  const QRectF page = w.pageView()->MapToViewport(0, {0, 0, 210, 297});
  EXPECT_NEAR(page.width(), w.pageView()->viewport()->width() - 32, 2);
  w.FitPage();
  EXPECT_LE(w.pageView()->MapToViewport(0, {0, 0, 210, 297}).height(),
            w.pageView()->viewport()->height());
}

TEST_F(PreviewTest, NavigationShowsThePageAsked) {
  Open(MakePages(5));
  w.FitPage();
  // Page k has its black box at x = 20 + 30k: it is dark there on the shown page only.
  auto boxOf = [](int k) { return QRectF(20 + 30 * k, 40, 20, 10); };
  struct Step {
    void (PreviewWindow::*action)();
    int page;
  } steps[] = {{&PreviewWindow::NextPage, 1}, {&PreviewWindow::LastPage, 4},
               {&PreviewWindow::PriorPage, 3}, {&PreviewWindow::FirstPage, 0}};
  for (const Step& s : steps) {
    (w.*s.action)();
    EXPECT_EQ(w.currentPage(), s.page);
    const QImage shot = Shot();
    EXPECT_GT(DarkPixels(shot, Where(s.page, boxOf(s.page))), 500) << s.page;
    const int other = (s.page + 1) % 5;
    EXPECT_EQ(DarkPixels(shot, Where(s.page, boxOf(other))), 0) << s.page;
  }
  // Out of range clamps to the first and last pages.
  w.GoToPage(99);
  EXPECT_EQ(w.currentPage(), 4);
  w.GoToPage(-3);
  EXPECT_EQ(w.currentPage(), 0);
}

TEST_F(PreviewTest, PageNumberEditJumps) {
  Open(MakePages(6));
  QLineEdit* edit = nullptr;
  for (QLineEdit* e : w.findChildren<QLineEdit*>())
    if (e->validator()) edit = e;
  ASSERT_TRUE(edit);
  edit->setFocus();
  edit->selectAll();
  QTest::keyClicks(edit, "4");
  QTest::keyClick(edit, Qt::Key_Return);
  EXPECT_EQ(w.currentPage(), 3);
  EXPECT_EQ(edit->text(), "4");
}

TEST_F(PreviewTest, FindMovesToEachMatchInTurn) {
  PreparedReport r = MakePages(6);
  test::AddText(r, 2, "a needle here", 20, 200, 60, 6);
  test::AddText(r, 4, "NEEDLE again", 30, 250, 60, 6);
  Open(std::move(r));
  EXPECT_TRUE(w.FindNext("Needle"));
  EXPECT_EQ(w.currentPage(), 2);
  EXPECT_TRUE(w.FindNext("Needle"));
  EXPECT_EQ(w.currentPage(), 4);
  EXPECT_TRUE(w.FindNext("Needle"));  // wraps round to the first match
  EXPECT_EQ(w.currentPage(), 2);
  EXPECT_TRUE(w.statusText().contains("first page")) << w.statusText().toStdString();
  // The match is marked: the highlight's colour shows around the found text.
  const QImage shot = Shot();
  const QRect mark = Where(2, {20, 200, 60, 6});
  const QRgb edge = shot.pixel(mark.left() + mark.width() / 2, mark.top() - 1);
  EXPECT_GT(qRed(edge), 180);
  EXPECT_LT(qBlue(edge), 120);
  EXPECT_FALSE(w.FindNext("haystack"));
  EXPECT_TRUE(w.statusText().contains("not found"));
  // Typing in the find box and pressing Return searches too.
  w.FirstPage();
  w.findEdit()->setFocus();
  w.findEdit()->clear();
  QTest::keyClicks(w.findEdit(), "again");
  QTest::keyClick(w.findEdit(), Qt::Key_Return);
  EXPECT_EQ(w.currentPage(), 4);
}

TEST(TextSearch, OrderAndWrapping) {
  PreparedReport r = MakePages(3);
  test::AddText(r, 0, "x-ray", 0, 0, 1, 1);  // item 2 on page 0
  test::AddText(r, 2, "Xylophone", 0, 0, 1, 1);
  const struct {
    int page, item;
    const char* needle;
    int wantPage, wantItem;
    bool wrapped;
  } cases[] = {
      {0, -1, "x", 0, 2, false},   // from a page's start
      {0, 2, "x", 2, 2, false},    // after a match
      {2, 2, "x", 0, 2, true},     // past the end, from the first page
      {1, 0, "page 3", 2, 0, false},
      {0, 0, "", -1, -1, false},   // nothing to find
      {0, 0, "absent", -1, -1, false},
      {7, 0, "x", 0, 2, false},    // a page beyond the end starts over
  };
  for (const auto& c : cases) {
    const TextMatch m = FindText(r, c.needle, c.page, c.item);
    EXPECT_EQ(m.page, c.wantPage) << c.needle << " from " << c.page;
    EXPECT_EQ(m.item, c.wantItem) << c.needle << " from " << c.page;
    if (m.found()) {
      EXPECT_EQ(m.wrapped, c.wrapped) << c.needle;
    }
  }
}

TEST_F(PreviewTest, OutlineClickJumpsToItsPage) {
  PreparedReport r = MakePages(8);
  r.outline = {{"Company 1", 0, 20, -1}, {"Branch 12", 5, 150, 0}, {"Company 2", 6, 30, -1}};
  r.outlineVisible = true;
  Open(std::move(r));
  ASSERT_TRUE(w.isOutlineVisible());
  QTreeWidget* tree = w.outlineTree();
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  QTreeWidgetItem* branch = tree->topLevelItem(0)->child(0);
  ASSERT_TRUE(branch);
  EXPECT_EQ(branch->text(0), "Branch 12");
  tree->expandAll();
  QApplication::processEvents();
  const QRect cell = tree->visualItemRect(branch);
  QTest::mouseClick(tree->viewport(), Qt::LeftButton, {}, cell.center());
  EXPECT_EQ(w.currentPage(), 5);
  // y = 150 mm of page 6 is in view.
  const QRectF spot = w.pageView()->MapToViewport(5, {0, 150, 1, 1});
  EXPECT_GE(spot.top(), 0);
  EXPECT_LT(spot.top(), w.pageView()->viewport()->height());
  w.SetOutlineVisible(false);
  EXPECT_FALSE(w.isOutlineVisible());
}

TEST_F(PreviewTest, PaintsOnlyTheVisiblePages) {
  Open(MakePages(1000));
  w.SetZoom(1.0);
  Shot();
  const std::vector<int> first = w.pageView()->lastPaintedPages();
  ASSERT_FALSE(first.empty());
  EXPECT_LE(first.size(), 2u);
  EXPECT_EQ(first.front(), 0);
  w.GoToPage(637);
  Shot();
  const std::vector<int> later = w.pageView()->lastPaintedPages();
  ASSERT_FALSE(later.empty());
  EXPECT_LE(later.size(), 2u);
  EXPECT_EQ(later.front(), 637);
  EXPECT_EQ(w.pageCount(), 1000);
}

TEST_F(PreviewTest, ExportsWriteFilesAndTellFailures) {
  Open(MakePages(2));
  testsupport::TempFolder dir;
  // Through the buttons: the chosen name gets its extension.
  const struct {
    void (PreviewWindow::*button)();
    const char* ext;
    QByteArray magic;
  } cases[] = {{&PreviewWindow::ExportPdf, ".pdf", "%PDF"},
               {&PreviewWindow::ExportXls, ".xls", QByteArray("\xD0\xCF\x11\xE0", 4)},
               {&PreviewWindow::ExportSpreadsheetXml, ".xml", "<?xml"}};
  for (const auto& c : cases) {
    prompts.saveName = dir.filePath("sales");
    (w.*c.button)();
    QFile f(dir.filePath(QString("sales") + c.ext));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.ext;
    EXPECT_TRUE(f.read(c.magic.size()) == c.magic) << c.ext;
  }
  EXPECT_TRUE(prompts.errors.isEmpty());
  // A cancelled file dialog writes nothing and says nothing.
  prompts.saveName.clear();
  w.ExportPdf();
  EXPECT_TRUE(prompts.errors.isEmpty());
  // A failing export is told, with the path.
  const QString bad = dir.filePath("no-such-folder/out.pdf");
  EXPECT_FALSE(w.ExportTo(PreviewWindow::ExportFormat::Pdf, bad));
  ASSERT_EQ(prompts.errors.size(), 1);
  EXPECT_TRUE(prompts.errors[0].contains("no-such-folder")) << prompts.errors[0].toStdString();
  EXPECT_FALSE(w.ExportTo(PreviewWindow::ExportFormat::Xls, bad));
  EXPECT_EQ(prompts.errors.size(), 2);
}

TEST_F(PreviewTest, EmailSavesAPdfAndOpensADraftNamingIt) {
  PreparedReport r = MakePages(1);
  r.title = "Sales: May/June";
  Open(std::move(r));
  testsupport::TempFolder dir;
  ASSERT_TRUE(w.EmailFrom(dir.qpath()));
  const QString pdf = dir.filePath("Sales_ May_June.pdf");
  EXPECT_TRUE(QFile::exists(pdf));
  ASSERT_EQ(prompts.urls.size(), 1);
  EXPECT_EQ(prompts.urls[0].scheme(), "mailto");
  const QUrlQuery q(prompts.urls[0]);
  EXPECT_EQ(q.queryItemValue("subject", QUrl::FullyDecoded), "Sales: May/June");
  EXPECT_TRUE(q.queryItemValue("body", QUrl::FullyDecoded).contains(QDir::toNativeSeparators(pdf)));
  ASSERT_EQ(prompts.infos.size(), 1);
  EXPECT_TRUE(prompts.infos[0].contains("attach"));
  // No mail program: the user is told where the file is.
  prompts.urlOpens = false;
  EXPECT_FALSE(w.EmailFrom(dir.qpath()));
  ASSERT_EQ(prompts.errors.size(), 1);
  EXPECT_TRUE(prompts.errors[0].contains(QDir::toNativeSeparators(pdf)));
}

TEST(MailDraft, AttachmentNames) {
  const struct {
    const char* title;
    const char* file;
  } cases[] = {{"Branch sales", "Branch sales.pdf"}, {"a/b\\c:d*e?f", "a_b_c_d_e_f.pdf"},
               {"", "Report.pdf"}, {"...", "Report.pdf"}, {"<>|", "Report.pdf"}};
  for (const auto& c : cases)
    EXPECT_EQ(MailAttachmentPath(c.title, "/tmp/x"), QString("/tmp/x/") + c.file) << c.title;
}

TEST_F(PreviewTest, SavedReportOpensAgainAndBadFilesAreTold) {
  PreparedReport r = MakePages(4);
  r.outline = {{"Only", 2, 10, -1}};
  Open(std::move(r));
  testsupport::TempFolder dir;
  prompts.saveName = dir.filePath("week");
  w.SavePrepared();
  const QString path = dir.filePath("week.orp");
  ASSERT_TRUE(QFile::exists(path));

  FakePrompts otherPrompts;
  PreviewWindow other(otherPrompts);
  otherPrompts.openName = path;
  other.OpenPrepared();
  EXPECT_TRUE(otherPrompts.errors.isEmpty());
  EXPECT_EQ(other.pageCount(), 4);
  EXPECT_EQ(other.report().pages[3].items[0].text, "Page 4");
  EXPECT_TRUE(other.report().pages == w.report().pages);  // every page as it was saved
  EXPECT_TRUE(other.report().outline == w.report().outline);
  EXPECT_EQ(other.outlineTree()->topLevelItemCount(), 1);

  // A damaged file: told, and the report shown stays.
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadWrite));
  f.seek(40);
  f.write("garbage");
  f.close();
  EXPECT_FALSE(other.LoadPreparedFile(path));
  ASSERT_EQ(otherPrompts.errors.size(), 1);
  EXPECT_TRUE(otherPrompts.errors[0].contains("damaged")) << otherPrompts.errors[0].toStdString();
  EXPECT_EQ(other.pageCount(), 4);
}

TEST(ReportPrinter, PrintsTheChosenPages) {
  testsupport::TempFolder dir;
  const QString path = dir.filePath("printed.pdf");
  QPrinter printer(QPrinter::HighResolution);
  printer.setOutputFormat(QPrinter::PdfFormat);
  printer.setOutputFileName(path);
  PreparedReport r = MakePages(5);
  MatchPaperToReport(r, printer);
  ASSERT_TRUE(PrintReport(r, printer, 2, 3));
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray pdf = f.readAll();
  int pages = 0;
  for (qsizetype at = 0; (at = pdf.indexOf("/Type /Page", at)) >= 0; at += 5)
    if (pdf.mid(at + 11, 1) != "s") ++pages;
  EXPECT_EQ(pages, 2);
}

}  // namespace
}  // namespace orv::reporting
