#include "reporting/template_file.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include "fixtures.h"
#include "reporting/error.h"
#include "testsupport/png.h"
#include "testsupport/temp_folder.h"

namespace orv::reporting::test {
namespace {

// A template using every kind of band and object and most attributes.
ReportTemplate Everything() {
  ReportTemplate t;
  t.name = "BranchSales";
  t.title = "Branch sales & <totals>";
  t.defaultFont.family = "Tahoma";
  t.variables = {{"D1", "'Mon, Jan 5, 2015'"}, {"Rate", "0.15"}};
  PageTemplate p;
  p.orientation = Orientation::Landscape;
  p.paperWidth = 215.9;
  p.paperHeight = 279.4;
  p.marginLeft = 12.5;
  ReportObject title = Text("Memo1", 0, 0, 120.25, 8, "Sales\nfrom [D1] \"quoted\" & <b>");
  title.style.font = {"Tahoma", 14, true, true, true, false};
  title.style.color = QColor(10, 20, 30);
  title.style.fill = QColor(255, 255, 200);
  title.style.frame = {true, false, true, true, 0.5, QColor(0, 0, 255)};
  title.style.hAlign = HAlign::Center;
  title.style.vAlign = VAlign::Bottom;
  title.style.wordWrap = true;
  title.stretch = true;
  p.bands.push_back(MakeBand(BandKind::ReportTitle, "ReportTitle1", 12, {title}));
  ReportObject line;
  line.kind = ObjectKind::Line;
  line.name = "Line1";
  line.width = 190;
  line.style.frame.width = 0.3;
  ReportObject shape;
  shape.kind = ObjectKind::Shape;
  shape.shape = ShapeKind::Ellipse;
  shape.name = "Shape1";
  shape.width = shape.height = 5;
  shape.style.fill = QColor(0, 128, 0, 100);
  ReportObject pic;
  pic.kind = ObjectKind::Picture;
  pic.name = "Logo";
  pic.width = 20;
  pic.height = 10;
  pic.image = testsupport::SolidPng(4, 3, QColor(200, 30, 30));
  pic.keepAspect = false;
  p.bands.push_back(MakeBand(BandKind::PageHeader, "PageHeader1", 10, {line, shape, pic}));
  p.bands.push_back(MakeBand(BandKind::ColumnHeader, "ColumnHeader1", 5, {Text("H1", 0, 0, 20, 5, "Branch")}));
  Band group = MakeBand(BandKind::GroupHeader, "GroupHeader1", 6, {Text("G", 0, 0, 50, 6, "[Data.CoName]")});
  group.condition = "<Data.\"CoID\">";
  group.printOnEveryPage = true;
  group.startNewPage = true;
  group.outline = "Data.CoName";
  p.bands.push_back(group);
  Band header = MakeBand(BandKind::Header, "Header1", 5, {});
  header.printOnEveryPage = true;
  p.bands.push_back(header);
  Band master = MakeBand(BandKind::MasterData, "MasterData1", 5,
                         {Text("M", 0, 0, 30, 5, "[Data.Total]", "#,##0.00")}, "Data");
  master.keepTogether = true;
  master.outline = "Data.BranchName";
  p.bands.push_back(master);
  Band detail = MakeBand(BandKind::DetailData, "DetailData1", 4, {}, "SubData");
  detail.masterFields = {"BranchID", "OrderNo"};
  detail.detailFields = {"BranchID", "OrderNo"};
  p.bands.push_back(detail);
  Band sub = MakeBand(BandKind::SubDetail, "SubDetail1", 4, {}, "Lines");
  sub.rowCount = 3;
  p.bands.push_back(sub);
  p.bands.push_back(MakeBand(BandKind::Footer, "Footer1", 5, {}));
  p.bands.push_back(MakeBand(BandKind::GroupFooter, "GroupFooter1", 5, {}));
  ReportObject chart;
  chart.kind = ObjectKind::Chart;
  chart.name = "Chart1";
  chart.chart = ChartKind::Pie;
  chart.dataset = "Data";
  chart.categoryField = "BranchName";
  chart.valueField = "Total";
  chart.width = 100;
  chart.height = 60;
  ReportObject cross;
  cross.kind = ObjectKind::CrossTab;
  cross.name = "Cross1";
  cross.dataset = "Data";
  cross.rowField = "CoName";
  cross.columnField = "BranchName";
  cross.cellField = "Total";
  cross.cellWidth = 22;
  cross.cellHeight = 5.5;
  cross.format = "#,##0";
  p.bands.push_back(MakeBand(BandKind::ReportSummary, "ReportSummary1", 70, {chart, cross}));
  p.bands.push_back(MakeBand(BandKind::PageFooter, "PageFooter1", 6, {Text("F", 0, 0, 50, 6, "Page [Page] of [TotalPages]")}));
  t.pages.push_back(p);
  PageTemplate second;
  second.name = "Page2";
  t.pages.push_back(second);
  return t;
}

class TemplateFileTest : public ::testing::Test {
 protected:
  testsupport::TempFolder dir_;
  QString Path(const QString& name) const { return dir_.filePath(name); }
  void Write(const QString& name, const QByteArray& text) {
    QFile f(Path(name));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
  }
  QString LoadError(const QByteArray& text) {
    Write("bad.fr3", text);
    try {
      LoadTemplate(Path("bad.fr3"));
    } catch (const ReportError& e) {
      return e.what();
    }
    return "no error";
  }
};

TEST_F(TemplateFileTest, SavedTemplateLoadsBackEqual) {
  const ReportTemplate t = Everything();
  SaveTemplate(t, Path("Everything.fr3"));
  const ReportTemplate back = LoadTemplate(Path("Everything.fr3"));
  EXPECT_TRUE(back == t);
  EXPECT_EQ(back.pages[0].bands[1].objects[2].image, t.pages[0].bands[1].objects[2].image);
  EXPECT_EQ(back.pages[0].bands[0].objects[0].text, "Sales\nfrom [D1] \"quoted\" & <b>");
  // Saving again over the file gives the same bytes (no temporary file is left beside it).
  SaveTemplate(back, Path("Everything.fr3"));
  EXPECT_EQ(SerializeTemplate(LoadTemplate(Path("Everything.fr3"))), SerializeTemplate(t));
  EXPECT_EQ(QDir(dir_.qpath()).entryList(QDir::Files), QStringList{"Everything.fr3"});
}

TEST_F(TemplateFileTest, MissingFileGivesAnEmptyReport) {
  const ReportTemplate t = LoadTemplate(Path("NoSuch.fr3"));
  EXPECT_TRUE(t.isEmpty());
  Report r;
  r.LoadFromFile(Path("NoSuch.fr3"));
  EXPECT_FALSE(r.HasBand("DetailData1"));
  EXPECT_EQ(r.Prepare().pages.size(), 0u);
}

TEST_F(TemplateFileTest, DefaultsFollowTheDesigner) {
  Write("min.fr3", "<OrvenstarReport version=\"1\"><Page><Band kind=\"MasterData\" name=\"M\">"
                   "<Text name=\"T\" width=\"20\" height=\"5\">x</Text></Band></Page></OrvenstarReport>");
  const ReportTemplate t = LoadTemplate(Path("min.fr3"));
  const PageTemplate& p = t.pages.at(0);
  EXPECT_EQ(p.width(), 210);
  EXPECT_EQ(p.height(), 297);
  EXPECT_EQ(p.marginLeft, 10);
  EXPECT_EQ(p.marginBottom, 10);
  const FontSpec& f = p.bands.at(0).objects.at(0).style.font;
  EXPECT_EQ(f.family, "Arial");
  EXPECT_EQ(f.size, 10);
}

TEST_F(TemplateFileTest, MalformedFilesNameFileAndLine) {
  const std::pair<const char*, const char*> cases[] = {
      {"<OrvenstarReport version=\"1\">\n<Page>\n<Band kind=\"MasterData\">\n</Page>", ":4:"},
      {"<OrvenstarReport version=\"1\">\n<Page>\n\n<Band kind=\"Middle\"/></Page></OrvenstarReport>", ":4: unknown band kind"},
      {"<OrvenstarReport version=\"1\">\n<Page width=\"wide\"/></OrvenstarReport>", ":2: attribute width is not a number"},
      {"<OrvenstarReport version=\"9\"/>", ":1: unsupported template version 9"},
      {"<Report/>", "not <OrvenstarReport>"},
      {"<OrvenstarReport version=\"1\"><Page>\n<Band kind=\"MasterData\">\n<Gauge/></Band></Page></OrvenstarReport>", ":3: unknown element <Gauge>"},
      {"<OrvenstarReport version=\"1\"><Page><Band kind=\"PageHeader\">\n<Text fill=\"red\"/></Band></Page></OrvenstarReport>", ":2: attribute fill is not a colour"},
      {"<OrvenstarReport version=\"1\"><Page left=\"150\" right=\"100\"/></OrvenstarReport>", "margins leave no room"},
      {"", "bad.fr3:"},
  };
  for (const auto& [text, expected] : cases) {
    SCOPED_TRACE(text);
    const QString what = LoadError(text);
    EXPECT_TRUE(what.startsWith(Path("bad.fr3"))) << what.toStdString();
    EXPECT_TRUE(what.contains(expected)) << what.toStdString();
  }
}

TEST_F(TemplateFileTest, FailedLoadKeepsTheCurrentTemplate) {
  Report r;
  r.SetTemplate(Everything());
  Write("bad.fr3", "<OrvenstarReport version=\"1\"><Page>");
  EXPECT_THROW(r.LoadFromFile(Path("bad.fr3")), ReportError);
  EXPECT_TRUE(r.HasDetailBand("DetailData1"));
}

TEST_F(TemplateFileTest, SaveIntoMissingFolderFails) {
  EXPECT_THROW(SaveTemplate(Everything(), Path("no/such/dir/x.fr3")), ReportError);
}

}  // namespace
}  // namespace orv::reporting::test
