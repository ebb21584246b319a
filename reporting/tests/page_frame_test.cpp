// What a reader of any page needs to place its rows: the headings of the groups and master
// rows the page continues, and page numbers that count every page, the closing notes after
// the report's own pages included (those pages carry the report's title, page header and footer).
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <functional>
#include <map>
#include <set>

#include "fixtures.h"
#include "testsupport/temp_folder.h"

namespace orv::reporting::test {
namespace {

// Checks of branches of two companies: "Branches" (CoID, BranchID) and "Checks" (CoID,
// BranchID, Bill), with the headings each check row must stand under.
struct Chain {
  TableSource branches{"Branches"}, checks{"Checks"};
  std::map<QString, QStringList> headingsOf;  // "#<bill>" -> {"Co <c>", "Br <b>"}

  explicit Chain(const std::vector<int>& checksPerBranch) {
    for (TableSource* s : {&branches, &checks}) {
      s->AddField("CoID", FieldKind::Integer);
      s->AddField("BranchID", FieldKind::Integer);
    }
    checks.AddField("Bill", FieldKind::Integer);
    const size_t half = (checksPerBranch.size() + 1) / 2;
    for (size_t i = 0; i < checksPerBranch.size(); ++i) {
      const int co = i < half ? 1 : 2;
      const int branch = 10 * co + static_cast<int>(i);
      branches.AddRow({co, branch});
      for (int k = 1; k <= checksPerBranch[i]; ++k) {
        const int bill = branch * 1000 + k;
        checks.AddRow({co, branch, bill});
        headingsOf[QString("#%1").arg(bill)] = {QString("Co %1").arg(co), QString("Br %1").arg(branch)};
      }
    }
  }
};

Band Heading(BandKind kind, const QString& name, const QString& text, const QString& condition = {}) {
  Band b = MakeBand(kind, name, 7, {Text(name, 0, 0, 80, 7, text)});
  b.condition = condition;
  return b;
}

Band PageFooter() {
  return MakeBand(BandKind::PageFooter, "PF", 6, {Text("pf", 100, 0, 90, 6, "Page [Page] of [TotalPages]")});
}

// Companies and branches as group headers over the check rows (the discount reports' form).
std::vector<Band> GroupedChecks(bool reprint) {
  Band co = Heading(BandKind::GroupHeader, "CoHeader", "Co [Checks.CoID]", "Checks.CoID");
  Band br = Heading(BandKind::GroupHeader, "BrHeader", "Br [Checks.BranchID]", "Checks.BranchID");
  co.printOnEveryPage = br.printOnEveryPage = reprint;
  return {co, br, MakeBand(BandKind::MasterData, "Rows", 6, {Text("r", 10, 0, 60, 6, "#[Checks.Bill]")}, "Checks"),
          Heading(BandKind::GroupFooter, "BrFooter", "Br [Checks.BranchID] total"), PageFooter()};
}

// Branch rows over their checks as detail rows (branch sales with details); the company a group.
std::vector<Band> BranchesOverChecks(bool reprint, bool keepTogether) {
  Band co = Heading(BandKind::GroupHeader, "CoHeader", "Co [Branches.CoID]", "Branches.CoID");
  co.printOnEveryPage = reprint;
  Band branch = MakeBand(BandKind::MasterData, "Branch", 7, {Text("b", 0, 0, 80, 7, "Br [Branches.BranchID]")}, "Branches");
  branch.printOnEveryPage = reprint;
  branch.keepTogether = keepTogether;
  Band detail = MakeBand(BandKind::DetailData, "Check", 6, {Text("c", 10, 0, 60, 6, "#[Checks.Bill]")}, "Checks");
  detail.masterFields = detail.detailFields = QStringList{"BranchID"};
  return {co, branch, detail, PageFooter()};
}

Report MakeReport(const Chain& c, std::vector<Band> bands) { return ReportOver({&c.branches, &c.checks}, std::move(bands)); }

// Rows on a page whose headings do not stand above them on that same page, and headings
// printed twice on one page.
QStringList Orphans(const PreparedReport& p, const Chain& c) {
  QStringList faults;
  for (size_t i = 0; i < p.pages.size(); ++i) {
    std::multiset<QString> seen;
    for (const QString& text : PageTexts(p.pages[i])) {
      const auto row = c.headingsOf.find(text);
      if (row == c.headingsOf.end()) {
        if ((text.startsWith("Co ") || text.startsWith("Br ")) && !text.endsWith("total") && seen.count(text))
          faults << QString("page %1: %2 twice").arg(i + 1).arg(text);
        seen.insert(text);
        continue;
      }
      for (const QString& heading : row->second)
        if (!seen.count(heading)) faults << QString("page %1: %2 without %3").arg(i + 1).arg(text, heading);
    }
  }
  return faults;
}

int CheckRows(const PreparedReport& p, const Chain& c) {
  int n = 0;
  for (const PreparedPage& page : p.pages)
    for (const QString& text : PageTexts(page)) n += c.headingsOf.count(text) ? 1 : 0;
  return n;
}

TEST(PageFrame, OpenHeadingsAreShownAgainOnEveryPageTheirRowsReach) {
  struct Case {
    const char* what;
    std::vector<int> checksPerBranch;
    std::function<std::vector<Band>(bool reprint)> bands;
  };
  const std::vector<Case> cases = {
      // 25 checks a branch: about 40 rows fit a page, so branches and companies run over breaks.
      {"group headers", {25, 25, 25, 25, 25, 25}, [](bool r) { return GroupedChecks(r); }},
      {"master rows over detail rows", {25, 25, 25, 25, 25, 25}, [](bool r) { return BranchesOverChecks(r, false); }},
      // Kept-together blocks move whole (their heading must not come twice); the block of 90
      // checks is longer than a page and splits all the same.
      {"kept-together master rows", {12, 12, 12, 12, 90, 12, 12, 12}, [](bool r) { return BranchesOverChecks(r, true); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Chain chain(c.checksPerBranch);
    const int rows = static_cast<int>(chain.headingsOf.size());

    Report plain = MakeReport(chain, c.bands(false));
    const PreparedReport& without = plain.Prepare();
    ASSERT_GT(without.pages.size(), 2u);
    // The fixture does break inside groups: without the flag some rows stand alone.
    EXPECT_FALSE(Orphans(without, chain).isEmpty());

    Report marked = MakeReport(chain, c.bands(true));
    const PreparedReport& with = marked.Prepare();
    EXPECT_EQ(Orphans(with, chain), QStringList());
    EXPECT_EQ(CheckRows(with, chain), rows);
    // Headings only repeat: every page's items stay within the page above its footer.
    for (const PreparedPage& page : with.pages)
      for (const DrawItem& it : page.items)
        if (!it.text.startsWith("Page")) EXPECT_LE(it.y + it.h, 297 - 10 - 6 + 1e-3) << it.text.toStdString();
  }
}

// The spreadsheet keeps each heading where it first stands: a heading shown again on a
// continuation page is no second record, so each row is counted once in a column.
TEST(PageFrame, SpreadsheetsKeepARepeatedHeadingOnce) {
  const Chain chain({25, 25, 25, 25, 25, 25});
  for (bool masterRows : {false, true}) {
    SCOPED_TRACE(masterRows ? "master rows over detail rows" : "group headers");
    Report report = MakeReport(chain, masterRows ? BranchesOverChecks(true, false) : GroupedChecks(true));
    const PreparedReport& prepared = report.Prepare();
    std::map<QString, int> onPages;
    for (const PreparedPage& page : prepared.pages)
      for (const QString& text : PageTexts(page)) ++onPages[text];
    const auto isHeading = [](const QString& text) {
      return (text.startsWith(QLatin1String("Co ")) || text.startsWith(QLatin1String("Br "))) && !text.endsWith(QLatin1String("total"));
    };
    int repeated = 0;
    for (const auto& [text, times] : onPages) repeated += isHeading(text) && times > 1;
    ASSERT_GT(repeated, 0);  // the fixture does repeat headings
    testsupport::TempFolder dir;
    report.ExportXls(dir.filePath("rows.xls"));
    std::map<QString, int> inCells;
    for (const ReadCell& c : ReadFirstSheet(dir.filePath("rows.xls"))) {
      const QString at = c.at.section(u' ', 1, 1);
      if (at == QLatin1String("T")) ++inCells[c.at.section(u' ', 2)];
    }
    for (const auto& [text, times] : onPages) {
      if (text.startsWith(QLatin1String("Page"))) continue;
      EXPECT_EQ(inCells[text], isHeading(text) ? 1 : times) << text.toStdString();
    }
  }
}

// A report of check rows under a page header, a title and column headings, with a footer
// numbering its pages.
std::vector<Band> FramedRows() {
  Band columns = MakeBand(BandKind::Header, "Columns", 7, {Text("h", 0, 0, 80, 7, "Bill")});
  columns.printOnEveryPage = true;
  return {MakeBand(BandKind::ReportTitle, "Title", 15, {Text("t", 0, 0, 80, 10, "Checks report")}),
          MakeBand(BandKind::PageHeader, "Head", 8, {Text("ph", 0, 0, 80, 8, "Chain checks")}),
          columns,
          MakeBand(BandKind::MasterData, "Rows", 6, {Text("r", 10, 0, 60, 6, "#[Checks.Bill]")}, "Checks"),
          PageFooter()};
}

ClosingNotes SomeNotes(int count) {
  ClosingNotes notes{"Run notes", {}};
  for (int i = 1; i <= count; ++i)
    notes.paragraphs << QString("note %1: ").arg(i) + (i % 3 == 0 ? QString("a long path segment ").repeated(12) : "short");
  return notes;
}

TEST(PageFrame, ClosingNotesAreCountedAndCarryTheTitlePageHeaderAndFooter) {
  const Chain chain({30, 30, 30});  // 90 rows: three pages of rows
  Report r = MakeReport(chain, FramedRows());
  const size_t rowPages = r.Prepare().pages.size();
  ASSERT_GE(rowPages, 2u);

  const ClosingNotes notes = SomeNotes(70);  // more than a page of notes
  r.SetClosingNotes(notes);
  const PreparedReport& p = r.Prepare();
  const size_t total = p.pages.size();
  ASSERT_GE(total, rowPages + 2);

  QStringList printedNotes;
  for (size_t i = 0; i < total; ++i) {
    SCOPED_TRACE(i + 1);
    const QStringList texts = PageTexts(p.pages[i]);
    EXPECT_EQ(texts.filter(QRegularExpression("^Page ")), QStringList{QString("Page %1 of %2").arg(i + 1).arg(total)});
    EXPECT_EQ(texts.count("Chain checks"), 1);  // the page header, notes pages included
    const bool notesPage = i >= rowPages;
    EXPECT_EQ(texts.filter(QRegularExpression("^note \\d+:")).isEmpty(), !notesPage);
    if (!notesPage) continue;
    // A notes page is headed by the report's title, as page 1 is, and holds no rows and no
    // column headings of the figures.
    EXPECT_TRUE(texts.filter(QRegularExpression("^#|^Bill$")).isEmpty()) << texts.join(",").toStdString();
    EXPECT_EQ(texts.count("Checks report"), 1);
    double bottom = 0, titleBottom = -1;
    for (const DrawItem& it : p.pages[i].items) {
      if (it.text.startsWith("Page")) continue;
      if (it.text == "Checks report") titleBottom = it.y + it.h;
      if (it.text.startsWith("note") || it.text == "Run notes")
        EXPECT_GE(it.y + 1e-3, titleBottom) << "a note above the title: " << it.text.toStdString();
      EXPECT_GE(it.y + 1e-3, bottom) << "overlaps the text above: " << it.text.toStdString();
      bottom = it.y + it.h;
      EXPECT_LE(bottom, 297 - 10 - 6 + 1e-3) << it.text.toStdString();
      if (it.text.startsWith("note")) printedNotes << it.text;
      if (it.text.size() > 200) EXPECT_GT(it.h, 8) << "a long note keeps the height of its lines";
    }
  }
  EXPECT_EQ(PageTexts(p.pages[rowPages]).filter("Run notes").size(), 1);
  EXPECT_EQ(printedNotes, notes.paragraphs);

  // Notes replaced by none: the report's own pages again, counted alone.
  r.SetClosingNotes({});
  const PreparedReport& again = r.Prepare();
  ASSERT_EQ(again.pages.size(), rowPages);
  EXPECT_TRUE(PageTexts(again.pages.back()).contains(QString("Page %1 of %1").arg(rowPages)));
}

TEST(PageFrame, NotesOfAnEmptyReportFillBarePages) {
  Report r;
  r.SetClosingNotes(SomeNotes(3));
  const PreparedReport& p = r.Prepare();
  ASSERT_EQ(p.pages.size(), 1u);
  EXPECT_EQ(p.pages[0].width, 210);
  EXPECT_EQ(p.pages[0].height, 297);
  EXPECT_EQ(PageTexts(p.pages[0]), QStringList({"Run notes"}) + SomeNotes(3).paragraphs);
}

}  // namespace
}  // namespace orv::reporting::test
