// Preparation: master-detail links, groups and aggregates, page breaks, keep-together, the
// outline, variables and the errors that name their object.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "reporting/error.h"

namespace orv::reporting::test {
namespace {

// Three branches of two companies and their checks, deliberately out of branch order.
SalesData Sample() {
  SalesData d;
  // Branch takes the company, the branch ID, its name and its total. Check takes the branch ID, a
  // bill number and the check's total, as the expected texts below bear out.
  d.Branch(1, 10, "North", 100);
  d.Branch(1, 20, "South", 50);
  d.Branch(2, 30, "East", 25.5);
  d.Check(30, 7, 25.5);
  d.Check(10, 1, 60);
  d.Check(20, 3, 50);
  d.Check(10, 2, 40);
  return d;
}

Band Master() {
  // Each master row draws one text, the branch name, 6 mm high. The outline and chart tests count
  // on that height to place later rows.
  return MakeBand(BandKind::MasterData, "MasterData1", 6, {Text("M", 0, 0, 60, 6, "[Data.BranchName]")}, "Data");
}
Band Detail() {
  // Detail texts start with '#', which is how the tests tell a check from a branch name in the
  // flat list of texts.
  return MakeBand(BandKind::DetailData, "DetailData1", 5, {Text("D", 10, 0, 60, 5, "#[SubData.BillNo]")}, "SubData");
}

Report MakeReport(const SalesData& d, std::vector<Band> bands, PageTemplate page = {}) {
  // Both of the sample's tables are handed over, so any band may name Data or SubData.
  return ReportOver({&d.data, &d.sub}, std::move(bands), std::move(page));
}

QString AllTexts(const PreparedReport& p) {
  // Pages are joined with the same '|' as texts, so the expected strings show draw order but not
  // where one page ends.
  QStringList out;
  for (const PreparedPage& page : p.pages) out << PageTexts(page);
  return out.join("|");
}

TEST(Prepare, DetailRowsFollowTheirLink) {
  const SalesData d = Sample();
  // Without a link a detail band shows every detail row under each master row.
  Report none = MakeReport(d, {Master(), Detail()});
  // 3 branches times 4 checks gives 12 '#' texts.
  EXPECT_EQ(AllTexts(none.Prepare()).count('#'), 12);
  // A link set by the caller.
  Report linked = MakeReport(d, {Master(), Detail()});
  linked.SetDetailLink("SubData", {"BranchID"}, {"BranchID"});
  // Checks follow their branch by BranchID, whatever order they were added in: branch 10 gets
  // bills 1 and 2, branch 20 gets bill 3 and branch 30 gets bill 7.
  EXPECT_EQ(AllTexts(linked.Prepare()), "North|#1|#2|South|#3|East|#7");
  // A link declared by the band gives the same.
  Band declared = Detail();
  declared.masterFields = {"BranchID"};
  declared.detailFields = {"BranchID"};
  Report own = MakeReport(d, {Master(), declared});
  EXPECT_EQ(AllTexts(own.Prepare()), "North|#1|#2|South|#3|East|#7");
  // The caller's link replaces the band's: company 1 to check 1, company 2 to check 2.
  own.SetDetailLink("SubData", {"CoID"}, {"BillNo"});
  // Prepare runs again on the same Report and uses the link set after the first run.
  EXPECT_EQ(AllTexts(own.Prepare()), "North|#1|South|#1|East|#2");
}

TEST(Prepare, LinksOnSeveralFields) {
  TableSource orders("Orders"), lines("Lines");
  // Both tables get the two key fields first and in the same order, because AddRow fills fields by
  // position.
  for (TableSource* s : {&orders, &lines}) {
    s->AddField("BranchID", FieldKind::Integer);
    s->AddField("OrderNo", FieldKind::Integer);
  }
  lines.AddField("Item", FieldKind::String);
  orders.AddRow({1, 5});
  orders.AddRow({2, 5});
  lines.AddRow({2, 5, "tea"});
  lines.AddRow({1, 5, "rice"});
  lines.AddRow({1, 6, "soup"});
  lines.AddRow({1, 5, "bread"});
  ReportTemplate t;
  PageTemplate p;
  p.bands.push_back(MakeBand(BandKind::MasterData, "M", 5, {Text("m", 0, 0, 40, 5, "[Orders.BranchID]/[Orders.OrderNo]")}, "Orders"));
  p.bands.push_back(MakeBand(BandKind::DetailData, "D", 5, {Text("d", 0, 0, 40, 5, "[Lines.Item]")}, "Lines"));
  t.pages.push_back(p);
  Report r;
  r.SetTemplate(t);
  r.SetDataSource(&orders);
  r.SetDataSource(&lines);
  r.SetDetailLink("Lines", {"BranchID", "OrderNo"}, {"BranchID", "OrderNo"});
  // Both fields must match, so order 1/5 takes rice and bread but not soup (order 6) or tea
  // (branch 2). The lines keep the order they were added in.
  EXPECT_EQ(AllTexts(r.Prepare()), "1/5|rice|bread|2/5|tea");
}

TEST(Prepare, GroupsAndAggregates) {
  const SalesData d = Sample();
  Band gh = MakeBand(BandKind::GroupHeader, "GH", 6, {Text("g", 0, 0, 60, 6, "Co [Data.CoID]")});
  gh.condition = "Data.CoID";
  Band master = MakeBand(BandKind::MasterData, "MasterData1", 6,
                         {Text("M", 0, 0, 60, 6, "[Data.BranchName] [Line] [SUM(Data.Total)]")}, "Data");
  Band gf = MakeBand(BandKind::GroupFooter, "GF", 6,
                     {Text("f", 0, 0, 60, 6, "n=[COUNT(MasterData1)] sum=[SUM(<Data.\"Total\">, MasterData1)] "
                                             "max=[MAX(Data.Total)] last=[Data.BranchName]")});
  // The average is 175.5 over 3 branches, which is 58.5.
  Band summary = MakeBand(BandKind::ReportSummary, "S", 6,
                          {Text("s", 0, 0, 80, 6, "all=[SUM(<Data.\"Total\">, MasterData1)] avg=[AVG(Data.Total, MasterData1)]")});
  Band detail = Detail();
  // The detail footer counts and sums the checks of one branch: North's 60 and 40 give checks=2
  // 100.
  Band footer = MakeBand(BandKind::Footer, "F", 5, {Text("df", 0, 0, 60, 5, "checks=[COUNT(DetailData1)] [SUM(SubData.OrdTotal)]")});
  Report r = MakeReport(d, {gh, master, detail, footer, gf, summary});
  r.SetDetailLink("SubData", {"BranchID"}, {"BranchID"});
  EXPECT_EQ(AllTexts(r.Prepare()),
            "Co 1|North 1 100|#1|#2|checks=2 100|South 2 150|#3|checks=1 50|"
            "n=2 sum=150 max=100 last=South|"
            "Co 2|East 3 175.5|#7|checks=1 25.5|n=1 sum=25.5 max=25.5 last=East|"
            "all=175.5 avg=58.5");
}

TEST(Prepare, PagesBreakWithRepeatedHeadersAndPageNumbers) {
  SalesData d;
  // Each branch's total equals its number, so a footer's sum can be checked against the names B1
  // to B100 drawn on its page.
  for (int i = 1; i <= 100; ++i) d.Branch(1, i, QString("B%1").arg(i), i);
  Band title = MakeBand(BandKind::ReportTitle, "T", 20, {Text("t", 0, 0, 100, 10, "Title")});
  Band ph = MakeBand(BandKind::PageHeader, "PH", 10, {Text("ph", 0, 0, 100, 10, "Page [Page] of [TotalPages]")});
  Band ch = MakeBand(BandKind::ColumnHeader, "CH", 7, {Text("ch", 0, 0, 100, 7, "Name")});
  Band master = MakeBand(BandKind::MasterData, "MasterData1", 10, {Text("m", 0, 0, 100, 10, "[Data.BranchName]")}, "Data");
  Band pf = MakeBand(BandKind::PageFooter, "PF", 8, {Text("pf", 0, 0, 100, 8, "sum [SUM(Data.Total)]")});
  Band summary = MakeBand(BandKind::ReportSummary, "S", 10, {Text("s", 0, 0, 100, 10, "End")});
  Report r = MakeReport(d, {title, ph, ch, master, pf, summary});
  const PreparedReport& p = r.Prepare();
  // A4: 297 - 20 margins - 8 footer = 269 mm for bands; page 1 has the title (20) + 17 of
  // headers, so 23 rows; later pages 25 rows; 100 rows + summary -> 5 pages.
  ASSERT_EQ(p.pages.size(), 5u);
  int rows = 0, lastPageRow = 0;
  for (size_t i = 0; i < p.pages.size(); ++i) {
    const QStringList texts = PageTexts(p.pages[i]);
    EXPECT_EQ(texts.count("Title"), i == 0 ? 1 : 0);
    // The page header is the first text on every page but the first, where the title comes before
    // it. [TotalPages] already shows the final 5.
    EXPECT_EQ(texts.at(i == 0 ? 1 : 0), QString("Page %1 of 5").arg(i + 1));
    EXPECT_EQ(texts.count("Name"), 1);
    int sum = 0;
    for (const QString& t : texts)
      if (t.startsWith('B')) {
        ++rows;
        sum += t.mid(1).toInt();
        lastPageRow = t.mid(1).toInt();
      }
    // The page footer adds up the rows of its own page.
    EXPECT_TRUE(texts.contains(QString("sum %1").arg(sum))) << texts.join(",").toStdString();
    for (const DrawItem& it : p.pages[i].items) {
      const bool footer = it.text.startsWith("sum");
      // Items may reach the 10 mm bottom margin of the 297 mm page. Every item except the footer
      // must end 8 mm higher, above the footer.
      EXPECT_LE(it.y + it.h, 297 - 10 + 1e-3);
      if (!footer) {
        EXPECT_LE(it.y + it.h, 297 - 10 - 8 + 1e-3) << it.text.toStdString();
      }
    }
  }
  EXPECT_EQ(rows, 100);
  EXPECT_EQ(lastPageRow, 100);
  // Title, page header and column header, then 23 rows, then the footer.
  EXPECT_EQ(PageTexts(p.pages[0]).count(), 3 + 23 + 1);
  // Pages 1 to 4 hold 23 + 3 × 25 = 98 rows, which leaves B99 and B100 for the last page. Its
  // footer adds 99 + 100 = 199.
  EXPECT_EQ(PageTexts(p.pages.back()).join(","), "Page 5 of 5,Name,B99,B100,End,sum 199");
}

TEST(Prepare, KeepTogetherMovesTheWholeBlock) {
  SalesData d;
  for (int i = 1; i <= 30; ++i) {
    d.Branch(1, i, QString("B%1").arg(i), i);
    // With 4 checks per branch, a block is one 6 mm master row and four 5 mm detail rows: 5 texts
    // and 26 mm.
    for (int k = 0; k < 4; ++k) d.Check(i, i * 10 + k, 1);
  }
  Band master = Master();
  master.keepTogether = true;
  Report r = MakeReport(d, {master, Detail()});
  r.SetDetailLink("SubData", {"BranchID"}, {"BranchID"});
  const PreparedReport& p = r.Prepare();
  ASSERT_GT(p.pages.size(), 1u);
  // Every branch starts on the page where its last check is.
  for (const PreparedPage& page : p.pages) {
    const QStringList texts = PageTexts(page);
    EXPECT_FALSE(texts.first().startsWith('#')) << "a block was split: " << texts.join(",").toStdString();
    // Only whole blocks land on a page, so its text count is a multiple of 5.
    EXPECT_EQ(texts.count(), texts.count() / 5 * 5);
    // Every page's first item starts at the 10 mm top margin or lower.
    EXPECT_GE(page.items.front().y, 10 - 1e-3);
  }
  // Without keep-together the same data splits a block.
  Report loose = MakeReport(d, {Master(), Detail()});
  loose.SetDetailLink("SubData", {"BranchID"}, {"BranchID"});
  bool split = false;
  // Without keep-together, 277 mm holds ten blocks (260 mm), the next master row (266) and two
  // checks (276). The third check then opens the next page with '#'.
  for (const PreparedPage& page : loose.Prepare().pages) split = split || PageTexts(page).first().startsWith('#');
  EXPECT_TRUE(split);
}

TEST(Prepare, OutlineHoldsGroupsAndMasterRows) {
  SalesData d = Sample();
  // The header draws nothing; it is there for its group condition, its outline entry and its page
  // break.
  Band gh = MakeBand(BandKind::GroupHeader, "GH", 8, {});
  gh.condition = "Data.CoID";
  gh.outline = "'Company ' + IntToStr(Data.CoID)";
  // Each company begins a new page, so Company 2 and East are on page 1, counting from 0.
  gh.startNewPage = true;
  Band master = Master();
  master.outline = "Data.BranchName";
  Report r = MakeReport(d, {gh, master});
  r.SetOutlineVisible(true);
  const PreparedReport& p = r.Prepare();
  EXPECT_TRUE(p.outlineVisible);
  ASSERT_EQ(p.outline.size(), 5u);
  // The 8 mm header sits at the 10 mm top margin, so the first master row is at 18 and the next at
  // 24. Parent is the index of the entry above in the list, or -1 at the top level, so East hangs
  // under entry 3, Company 2.
  const struct { const char* title; int page; double y; int parent; } expected[] = {
      {"Company 1", 0, 10, -1}, {"North", 0, 18, 0}, {"South", 0, 24, 0},
      {"Company 2", 1, 10, -1}, {"East", 1, 18, 3}};
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(p.outline[i].title, expected[i].title);
    EXPECT_EQ(p.outline[i].page, expected[i].page);
    EXPECT_DOUBLE_EQ(p.outline[i].y, expected[i].y);
    EXPECT_EQ(p.outline[i].parent, expected[i].parent);
  }
}

TEST(Prepare, FindsTheDetailBandByName) {
  const SalesData d = Sample();
  Report r = MakeReport(d, {Master(), Detail()});
  EXPECT_TRUE(r.HasBand("DetailData1"));
  // Band names match without regard to case.
  EXPECT_TRUE(r.HasBand("detaildata1"));
  EXPECT_TRUE(r.HasDetailBand("DetailData1"));
  EXPECT_FALSE(r.HasDetailBand("MasterData1"));
  ASSERT_NE(r.FirstDetailBand(), nullptr);
  EXPECT_EQ(r.FirstDetailBand()->name, "DetailData1");
  Band renamed = Detail();
  renamed.name = "Checks";
  Report other = MakeReport(d, {Master(), renamed});
  EXPECT_FALSE(other.HasDetailBand("DetailData1"));
  // FirstDetailBand finds the band by its kind, whatever it is named.
  EXPECT_EQ(other.FirstDetailBand()->name, "Checks");
}

// The page total is counted in a pass that leaves the aggregates out while nothing reads them;
// here rows grow once a running total passes a threshold, read directly or through a variable,
// so the count must take the aggregates after all.
TEST(Prepare, PageTotalCountsHeightsThatFollowAnAggregate) {
  const QString tall = QString("word ").repeated(40);
  const struct {
    const char* name;
    QString text;
  } cases[] = {
      {"in the text", "[IIF(SUM(Data.Total, MasterData1) > 300, '" + tall + "', 'short')]"},
      {"through a variable", "[IIF(Running > 300, '" + tall + "', 'short')]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SalesData d;
    // Totals run from 1 to 60, so the running sum first exceeds 300 at row 25: 24 × 25 / 2 is
    // exactly 300, not above it. Rows 25 to 60 draw the tall text.
    for (int i = 1; i <= 60; ++i) d.Branch(1, i, QString("B%1").arg(i), i);
    ReportObject grows = Text("g", 0, 0, 40, 5, c.text);
    grows.stretch = true;
    grows.style.wordWrap = true;
    Band ph = MakeBand(BandKind::PageHeader, "PH", 10, {Text("ph", 0, 0, 100, 10, "Page [Page] of [TotalPages]")});
    Band master = MakeBand(BandKind::MasterData, "MasterData1", 5, {grows}, "Data");
    Report r = MakeReport(d, {ph, master});
    // Running holds the same running sum and is read by the second case.
    r.reportTemplate().variables = {{"Running", "SUM(Data.Total, MasterData1)"}};
    const PreparedReport& p = r.Prepare();
    // 60 short rows take 300 mm, two pages; the 36 rows past the threshold take many more.
    ASSERT_GT(p.pages.size(), 4u);
    // Every page header must show the final count, so the pass that counts pages has to reach the
    // same total as the real layout.
    for (size_t i = 0; i < p.pages.size(); ++i)
      EXPECT_EQ(PageTexts(p.pages[i]).value(0), QString("Page %1 of %2").arg(i + 1).arg(p.pages.size()));
  }
}

TEST(Prepare, VariablesFromTemplateAndCaller) {
  const SalesData d = Sample();
  Report r = MakeReport(d, {MakeBand(BandKind::ReportTitle, "T", 10,
                                     {Text("t", 0, 0, 100, 10, "[D1] / [Rate * 100] / [Label] / [Twice]")})});
  // Twice refers to Rate and so prints 1. The caller's SetVariableExpression replaces the
  // template's D1.
  r.reportTemplate().variables = {{"Rate", "0.5"}, {"Twice", "Rate * 2"}, {"D1", "'template'"}};
  r.SetVariableExpression("D1", "'Mon, Jan 5, 2015'");
  // SetVariable gives a value, not an expression, so the text 1 + 1 is printed as it stands.
  r.SetVariable("Label", QString("1 + 1"));
  EXPECT_EQ(AllTexts(r.Prepare()), "Mon, Jan 5, 2015 / 50 / 1 + 1 / 1");
  // A variable that refers to itself makes the next Prepare throw ReportError naming it, even
  // after a run that succeeded.
  r.reportTemplate().variables.push_back({"Loop", "Loop + 1"});
  try {
    r.Prepare();
    ADD_FAILURE() << "no error";
  } catch (const ReportError& e) {
    EXPECT_TRUE(QString(e.what()).contains("variable Loop refers to itself")) << e.what();
  }
}

TEST(Prepare, ErrorsNameTheObjectAndBand) {
  const SalesData d = Sample();
  // Each case pairs a band list with the fragment its ReportError must contain. Expression errors
  // name the object and its band; band errors name the band alone.
  const std::pair<std::vector<Band>, const char*> cases[] = {
      {{MakeBand(BandKind::MasterData, "MasterData1", 5, {Text("Memo7", 0, 0, 10, 5, "[Data.Total +]")}, "Data")},
       "object Memo7 on band MasterData1: invalid expression \"Data.Total +\""},
      {{MakeBand(BandKind::MasterData, "MasterData1", 5, {Text("Memo8", 0, 0, 10, 5, "[Data.Nope]")}, "Data")},
       "object Memo8 on band MasterData1: unknown field Data.Nope"},
      {{MakeBand(BandKind::MasterData, "MasterData1", 5, {Text("Memo9", 0, 0, 10, 5, "[Data.Total / (Data.CoID - 1)]")}, "Data")},
       "object Memo9 on band MasterData1: division by zero"},
      {{MakeBand(BandKind::MasterData, "Branches", 5, {}, "Sales")}, "band Branches: unknown dataset Sales"},
      {{Detail()}, "band DetailData1: no master band above it"},
      {{MakeBand(BandKind::GroupFooter, "GF", 5, {})}, "band GF: no data band or group for this footer"},
  };
  // Each case builds its own Report. Memo9 fails on North, whose CoID of 1 makes the divisor zero.
  for (const auto& [bands, expected] : cases) {
    SCOPED_TRACE(expected);
    Report r = MakeReport(d, bands);
    try {
      r.Prepare();
      ADD_FAILURE() << "no error";
    } catch (const ReportError& e) {
      EXPECT_TRUE(QString(e.what()).contains(expected)) << e.what();
    }
  }
}

TEST(Prepare, StretchedTextGrowsItsBand) {
  SalesData d;
  // 60 copies of "word " make 300 characters, far more than one 40 mm line holds.
  d.Branch(1, 1, QString("word ").repeated(60), 1);
  d.Branch(1, 2, "short", 2);
  ReportObject memo = Text("M", 0, 0, 40, 5, "[Data.BranchName]");
  memo.stretch = true;
  memo.style.wordWrap = true;
  Band master = MakeBand(BandKind::MasterData, "MasterData1", 5, {memo, Text("n", 50, 0, 20, 5, "[Data.BranchID]")}, "Data");
  Report r = MakeReport(d, {master});
  const PreparedPage& page = r.Prepare().pages.at(0);
  // Two rows of two objects give four items, row by row: the memo, then the ID.
  ASSERT_EQ(page.items.size(), 4u);
  EXPECT_GT(page.items[0].h, 20);  // 300 characters in 40 mm take many lines
  // The second row starts where the grown memo ends, so the band took on the memo's height.
  EXPECT_FLOAT_EQ(page.items[2].y, page.items[0].y + page.items[0].h);
  EXPECT_FLOAT_EQ(page.items[2].h, 5);  // a short text keeps the designed height
}

TEST(Prepare, NumbersKeepTheirValueAndFormat) {
  const SalesData d = Sample();
  Report r = MakeReport(d, {MakeBand(BandKind::MasterData, "MasterData1", 5,
                                     {Text("a", 0, 0, 20, 5, "[Data.Total]"),
                                      Text("b", 20, 0, 20, 5, "[Data.Total]", "0.0"),
                                      Text("c", 40, 0, 20, 5, "x[Data.Total]")}, "Data")});
  const PreparedReport& p = r.Prepare();
  // Three objects per row over three rows puts items 6 to 8 on the third row. That row is East,
  // whose total is 25.5.
  const DrawItem& a = p.pages[0].items[6];
  EXPECT_EQ(a.text, "25.50");
  EXPECT_TRUE(a.hasNumber);
  EXPECT_DOUBLE_EQ(a.number, 25.5);
  // With no format of its own, the item keeps the value 25.5 and "#,##0.00". That format is held
  // in p.formats and referenced by index.
  EXPECT_EQ(p.formats.at(a.format), "#,##0.00");
  EXPECT_EQ(p.pages[0].items[7].text, "25.5");
  // The object's own "0.0" replaces the field's format.
  EXPECT_EQ(p.formats.at(p.pages[0].items[7].format), "0.0");
  // Text before the field makes the item plain text, with no number.
  EXPECT_FALSE(p.pages[0].items[8].hasNumber);
}

TEST(Prepare, ATextWithoutANumberCarriesNone) {
  // The master's first object shows a number, the detail's first object a text: the detail rows
  // must not take the master's number along (spreadsheets and the compact pages read it).
  const SalesData d = Sample();
  Report r = MakeReport(d, {MakeBand(BandKind::MasterData, "MasterData1", 6, {Text("M", 0, 0, 60, 6, "[Data.Total]")}, "Data"),
                            Detail()});
  r.SetDetailLink("SubData", {"BranchID"}, {"BranchID"});
  const PreparedReport& p = r.Prepare();
  int texts = 0, numbers = 0;
  for (const DrawItem& it : p.pages.at(0).items) {
    if (it.hasNumber) {
      ++numbers;
      // The totals 100, 50 and 25.5 are all nonzero, so a zero here would mean the number was
      // lost.
      EXPECT_NE(it.number, 0);
    } else {
      ++texts;
      // A text item keeps number at 0 rather than taking the value of the master row drawn before
      // it.
      EXPECT_EQ(it.number, 0) << it.text.toStdString();
    }
  }
  // Three master rows carry numbers and four checks carry texts.
  EXPECT_EQ(numbers, 3);
  EXPECT_EQ(texts, 4);
}

TEST(Prepare, ChartsAndCrossTables) {
  const SalesData d = Sample();
  ReportObject chart;
  chart.kind = ObjectKind::Chart;
  chart.dataset = "Data";
  chart.categoryField = "BranchName";
  chart.valueField = "Total";
  chart.width = 100;
  chart.height = 50;
  ReportObject cross;
  cross.kind = ObjectKind::CrossTab;
  cross.dataset = "Data";
  cross.rowField = "CoID";
  cross.columnField = "BranchName";
  cross.cellField = "Total";
  cross.top = 55;
  // Band kind, not list order, sets the place: the summary listed first is still drawn after the
  // master rows.
  Report r = MakeReport(d, {MakeBand(BandKind::ReportSummary, "S", 60, {chart, cross}), Master()});
  const PreparedReport& p = r.Prepare();
  const double kSummaryTop = 10 + 3 * 6;  // after the three master rows
  int bars = 0;
  QStringList cells;
  double maxY = 0;
  for (const DrawItem& it : p.pages[0].items) {
    // Each Rect on the page is a chart bar, one per branch.
    if (it.kind == ItemKind::Rect) ++bars;
    // Only texts from the cross table's top at 55 mm downward count as cells, which leaves the
    // chart's texts out.
    if (it.kind == ItemKind::Text && it.y >= kSummaryTop + 55 - 1e-3) cells << it.text;
    maxY = std::max<double>(maxY, it.y + it.h);
  }
  // In the table checked next, a company with no value for a branch shows 0, and the corner cell
  // is empty.
  EXPECT_EQ(bars, 3);
  // Columns sorted: East, North, South, Total; rows: company 1, company 2, Total.
  EXPECT_EQ(cells.join(","), ",East,North,South,Total,1,0,100,50,150,2,25.5,0,0,25.5,"
                             "Total,25.5,100,50,175.5");
  // The summary band grew to hold the table: 4 rows of 6 mm below 55 mm.
  EXPECT_NEAR(maxY, kSummaryTop + 55 + 24, 1e-3);
}

}  // namespace
}  // namespace orv::reporting::test
