// Exports read back by independent readers: poppler's pdftotext and pdfinfo for PDF, Python's
// xlrd for ".xls" (its own compound-file and BIFF8 parsers), Qt's XML reader for SpreadsheetML.
#include <gtest/gtest.h>

#include <bit>
#include <functional>

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include "fixtures.h"
#include "testsupport/process.h"
#include "testsupport/readers.h"
#include "testsupport/temp_folder.h"
#include "reporting/biff_records.h"
#include "reporting/cell_grid.h"
#include "reporting/compound_file.h"
#include "reporting/xls_export.h"
#include "reporting/error.h"

namespace orv::reporting::test {
namespace {

// The figure a text prints, read from the text itself: "12,345.68" is 12345.68.
double PrintedFigure(const QString& text) {
  QString digits;
  for (QChar c : text)
    if (c.isDigit() || c == u'.' || c == u'-') digits += c;
  return digits.toDouble();
}

// 60 branches over two companies with checks; page header with page numbers, group footers
// with sums: three pages.
struct ExportFixture : ::testing::Test {
  SalesData d;
  Report report;
  testsupport::TempFolder dir;

  void SetUp() override {
    for (int i = 1; i <= 60; ++i) {
      d.Branch(i <= 30 ? 1 : 2, i, QString("Branch %1").arg(i), 1000 + i * 0.25);
      d.Check(i, i * 100, i + 0.5);
    }
    d.data.AddRow({3, 99, QString::fromUtf8("فرع الرياض"), 12345.678});
    d.Check(99, 9900, -4.25);
    ReportTemplate t;
    t.title = "Branch sales";
    PageTemplate p;
    p.bands.push_back(MakeBand(BandKind::PageHeader, "PH", 8,
                               {Text("h", 0, 0, 100, 8, "Branch sales"), Text("pg", 150, 0, 40, 8, "Page [Page] of [TotalPages]")}));
    Band gh = MakeBand(BandKind::GroupHeader, "GH", 8, {Text("g", 0, 0, 80, 8, "Company [Data.CoID]")});
    gh.condition = "Data.CoID";
    p.bands.push_back(gh);
    p.bands.push_back(MakeBand(BandKind::MasterData, "MasterData1", 6,
                               {Text("id", 0, 0, 15, 6, "[Data.BranchID]"), Text("n", 15, 0, 85, 6, "[Data.BranchName]"),
                                Text("t", 100, 0, 40, 6, "[Data.Total]")}, "Data"));
    p.bands.push_back(MakeBand(BandKind::DetailData, "DetailData1", 5,
                               {Text("b", 20, 0, 30, 5, "[SubData.BillNo]"), Text("o", 100, 0, 40, 5, "[SubData.OrdTotal]")}, "SubData"));
    p.bands.push_back(MakeBand(BandKind::GroupFooter, "GF", 8,
                               {Text("s", 100, 0, 40, 8, "[SUM(Data.Total, MasterData1)]", "#,##0.00")}));
    t.pages.push_back(p);
    report.SetTemplate(t);
    report.SetDataSource(&d.data);
    report.SetDataSource(&d.sub);
    report.SetDetailLink("SubData", {"BranchID"}, {"BranchID"});
  }
  QString Path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(ExportFixture, PdfHasThePagesTextsAndNumbers) {
  const PreparedReport& p = report.Prepare();
  ASSERT_EQ(p.pages.size(), 3u);
  report.ExportPdf(Path("Weekly.pdf"));
  const QString info = testsupport::RunProgram("pdfinfo", {Path("Weekly.pdf").toStdString()}).qout();
  EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+3\\n"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression("Creator:\\s+Orvenstar Reports\\n"))) << info.toStdString();
  EXPECT_TRUE(info.contains(QRegularExpression("Title:\\s+Branch sales\\n"))) << info.toStdString();
  const QString text = testsupport::ReadPdfText(Path("Weekly.pdf").toStdString());
  for (const char* expected : {"Page 1 of 3", "Page 3 of 3", "Company 1", "Branch 17", "1,004.25",
                               "12,345.68", "-4.25", "30,116.25", "1700"})
    EXPECT_TRUE(text.contains(expected)) << expected;
  // Shaped Arabic comes back as presentation forms inside direction marks.
  QString plain = text.normalized(QString::NormalizationForm_KC);
  plain.remove(QChar(0x202B)).remove(QChar(0x202C));
  EXPECT_TRUE(plain.contains(QString::fromUtf8("فرع الرياض"))) << "Arabic text is selectable";
  EXPECT_EQ(QDir(dir.qpath()).entryList(QDir::Files), QStringList{"Weekly.pdf"});
}

TEST_F(ExportFixture, XlsReadsBackWithNumbersAndTexts) {
  const PreparedReport& p = report.Prepare();
  report.ExportXls(Path("Weekly.xls"));
  const QString script = R"(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
s = b.sheet_by_index(0)
for r in range(s.nrows):
    for c in range(s.ncols):
        cell = s.cell(r, c)
        if cell.ctype == xlrd.XL_CELL_NUMBER:
            fmt = b.format_map[b.xf_list[cell.xf_index].format_key].format_str
            print('N|%r|%s' % (cell.value, fmt))
        elif cell.ctype == xlrd.XL_CELL_TEXT:
            print('T|' + cell.value)
print('BREAKS|' + ','.join(str(b[0]) for b in s.horizontal_page_breaks))
print('SHEETS|%d' % b.nsheets)
)";
  const testsupport::ProcessResult peer = testsupport::RunPythonCode(script, {Path("Weekly.xls")});
  ASSERT_TRUE(testsupport::Succeeded(peer));
  const QString out = peer.qout();
  const QStringList lines = out.split('\n', Qt::SkipEmptyParts);
  // Every text and number the pages show is a cell, in page order, numbers as numbers holding
  // the figure printed.
  QStringList expected;
  for (const PreparedPage& page : p.pages)
    for (const DrawItem& it : page.items) {
      if (it.kind != ItemKind::Text || it.text.isEmpty()) continue;
      if (!it.hasNumber) {
        expected << "T|" + it.text;
        continue;
      }
      QString number = QString::number(PrintedFigure(it.text), 'g', QLocale::FloatingPointShortest);
      if (!number.contains('.') && !number.contains('e')) number += ".0";  // as Python prints
      expected << QString("N|%1|%2").arg(number, it.format >= 0 ? p.formats[it.format] : "General");
    }
  QStringList cells = lines.filter(QRegularExpression("^[NT]\\|"));
  EXPECT_EQ(cells.size(), expected.size());
  EXPECT_TRUE(cells.contains("N|12345.68|#,##0.00"));
  EXPECT_TRUE(cells.contains("N|-4.25|#,##0.00"));
  EXPECT_TRUE(cells.contains("N|9900.0|General"));
  EXPECT_TRUE(cells.contains(QString::fromUtf8("T|فرع الرياض")));
  EXPECT_TRUE(cells.contains("T|Page 2 of 3"));
  for (const QString& e : expected) EXPECT_TRUE(cells.contains(e)) << e.toStdString();
  // Two page breaks between three pages; one sheet.
  EXPECT_EQ(lines.filter("BREAKS|").value(0).count(','), 1) << out.toStdString();
  EXPECT_TRUE(lines.contains("SHEETS|1"));
}

TEST(XlsExport, LongAndManyStringsCrossRecordLimits) {
  // Over 8224 bytes of shared strings, one string longer than a whole record, and UTF-16 text:
  // the table must continue correctly into CONTINUE records.
  TableSource src("Data");
  src.AddField("Text", FieldKind::String);
  QStringList texts;
  for (int i = 0; i < 700; ++i) texts << QString("text number %1 ").arg(i).repeated(1 + i % 4);
  texts << QString("x").repeated(20000) << QString::fromUtf8("نص عربي ") + QString("y").repeated(5000);
  for (const QString& t : texts) src.AddRow({t});
  ReportTemplate t;
  PageTemplate p;
  p.bands.push_back(MakeBand(BandKind::MasterData, "M", 5, {Text("t", 0, 0, 100, 5, "[Data.Text]")}, "Data"));
  t.pages.push_back(p);
  Report r;
  r.SetTemplate(t);
  r.SetDataSource(&src);
  testsupport::TempFolder dir;
  r.ExportXls(dir.filePath("long.xls"));
  const testsupport::ProcessResult peer = testsupport::RunPythonCode(R"(
import sys, xlrd, hashlib
b = xlrd.open_workbook(sys.argv[1])
vals = []
for s in b.sheets():
    vals += [s.cell_value(r, c) for r in range(s.nrows) for c in range(s.ncols) if s.cell_type(r, c) == 1]
print(len(vals), hashlib.md5('\n'.join(vals).encode('utf-8')).hexdigest())
)", {dir.filePath("long.xls")});
  ASSERT_TRUE(testsupport::Succeeded(peer));
  const QString out = peer.qout();
  const QByteArray md5 = QCryptographicHash::hash(texts.join('\n').toUtf8(), QCryptographicHash::Md5).toHex();
  EXPECT_EQ(out.trimmed(), QString("%1 %2").arg(texts.size()).arg(QString::fromLatin1(md5)));
}

// A text has one index however it is handed in: as the very string a page shares across its
// pages and styles, as an equal string built apart, changed by its holder after the table took
// it, as raw characters read at one place with two lengths; and among thousands of texts each
// handed in again later. The table written holds each text once, in first-use order.
TEST(XlsSharedStrings, ATextHasOneIndexHoweverItIsHandedIn) {
  const QString tonno = QString::fromUtf8("Tonno"), juice = QString::fromUtf8("Apple Juice");
  QString wine = QString::fromUtf8("Sauvignon");
  const char16_t raw[] = u"abc";
  const auto rawText = [&](qsizetype n) { return QString::fromRawData(reinterpret_cast<const QChar*>(raw), n); };
  struct Step {
    const char* what;
    std::function<QString()> text;
  };
  const Step steps[] = {
      {"a page's text", [&] { return tonno; }},
      {"the same text on the next page", [&] { return tonno; }},
      {"another text", [&] { return juice; }},
      {"the first text built apart", [] { return QString::fromUtf8("Tonno"); }},
      {"the first text again, shared", [&] { return tonno; }},
      {"the first text cut to its length", [&] { return tonno.left(32767); }},
      {"a third text", [&] { return wine; }},
      {"the third text changed by its holder", [&] { wine[0] = u'X'; return wine; }},
      {"the third text as it was", [] { return QStringLiteral("Sauvignon"); }},
      {"raw characters", [&] { return rawText(3); }},
      {"fewer of the same characters", [&] { return rawText(2); }},
      {"the raw text again", [&] { return rawText(3); }},
      {"the raw text built apart", [] { return QString::fromUtf8("abc"); }},
      {"the second text again", [&] { return juice; }},
  };
  SharedStrings table;
  QStringList distinct;  // in first-use order: a text's index is its place here
  uint32_t uses = 0;
  auto add = [&](const QString& text) {
    if (!distinct.contains(text)) distinct << text;
    ++uses;
    EXPECT_EQ(table.Add(text), static_cast<uint32_t>(distinct.indexOf(text))) << text.toStdString();
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    add(step.text());
  }
  // Enough texts for the table to grow several times, each coming back after others.
  QStringList many;
  for (int i = 0; i < 3000; ++i) many << QString("check %1").arg(i);
  for (int i = 0; i < many.size(); ++i) {
    add(many[i]);
    add(many[i / 2]);
    if (i % 7 == 0) add(tonno);
  }

  BiffStream out;
  table.Write(out);
  const QByteArray& b = out.data();
  ASSERT_GE(b.size(), 12);
  EXPECT_EQ(bytes::LoadU16(b.constData()), 0x00FC);  // SST
  EXPECT_EQ(bytes::LoadU32(b.constData() + 4), uses);
  ASSERT_EQ(bytes::LoadU32(b.constData() + 8), static_cast<uint32_t>(distinct.size()));
  // The first record's strings (the rest go on in CONTINUE records).
  const qsizetype end = 4 + bytes::LoadU16(b.constData() + 2);
  qsizetype at = 12;
  for (const QString& text : distinct) {
    if (at + 3 + 2 * text.size() > end) break;
    const uint16_t length = bytes::LoadU16(b.constData() + at);
    ASSERT_EQ(b[at + 2], '\x01');  // UTF-16
    at += 3;
    QString read;
    for (uint16_t i = 0; i < length; ++i, at += 2) read += QChar(bytes::LoadU16(b.constData() + at));
    EXPECT_EQ(read, text);
  }
  EXPECT_GT(at, 12 + 3 * 13);  // the table's first texts were read
}

TEST(CompoundFile, LargeStreamsNeedDifatSectors) {
  // 9 MB needs more than the 109 FAT sectors the header lists.
  QByteArray data(9 * 1024 * 1024 + 123, '\0');
  for (qsizetype i = 0; i < data.size(); ++i) data[i] = static_cast<char>((i * 7919) >> 3);
  testsupport::TempFolder dir;
  QFile f(dir.filePath("big.cfb"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(BuildCompoundFile("Workbook", data));
  f.close();
  const testsupport::ProcessResult peer = testsupport::RunPythonCode(R"(
import sys, hashlib
from xlrd import compdoc
doc = compdoc.CompDoc(open(sys.argv[1], 'rb').read(), logfile=sys.stderr)
s = doc.get_named_stream('Workbook')
print(len(s), hashlib.md5(s).hexdigest())
)", {dir.filePath("big.cfb")});
  ASSERT_TRUE(testsupport::Succeeded(peer));
  const QString out = peer.qout();
  EXPECT_EQ(out.trimmed(), QString("%1 %2").arg(data.size())
                               .arg(QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex())));
}

TEST_F(ExportFixture, RowsBeyondASheetGoOnInTheNextSheet) {
  const PreparedReport& p = report.Prepare();
  // Sheets of at most 60 rows: each page here takes more than 30 rows, so one page per sheet.
  QFile f(Path("split.xls"));
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  f.write(BuildCompoundFile("Workbook", BuildXlsWorkbook(p, 60)));
  f.close();
  const testsupport::ProcessResult peer = testsupport::RunPythonCode(R"(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
for s in b.sheets():
    texts = [s.cell_value(r, c) for r in range(s.nrows) for c in range(s.ncols) if s.cell_type(r, c) == 1]
    print(s.name, s.nrows <= 60, len(s.horizontal_page_breaks), [t for t in texts if t.startswith('Page')])
)", {Path("split.xls")});
  ASSERT_TRUE(testsupport::Succeeded(peer));
  const QString out = peer.qout();
  EXPECT_EQ(out.trimmed(), "Branch sales True 0 ['Page 1 of 3']\nBranch sales (2) True 0 ['Page 2 of 3']\n"
                           "Branch sales (3) True 0 ['Page 3 of 3']");
}

// Rows enough for several sheets and a file several times the writer's 64 KiB pieces: names
// repeated across rows (shared strings), whole numbers (RK cells) and others (NUMBER cells), a
// page header merged over the columns.
struct StreamedXlsFixture : ::testing::Test {
  static constexpr int kRows = 2400;
  static constexpr int kMaxRows = 500;
  TableSource data{"Data"};
  Report report;
  testsupport::TempFolder dir;

  void SetUp() override {
    data.AddField("Name", FieldKind::String);
    data.AddField("Qty", FieldKind::Integer);
    data.AddField("Amount", FieldKind::Float);
    const QStringList names{"North", "South", "East", "West", QString::fromUtf8("Zürich"), "Harbour", "Old Town"};
    for (int i = 0; i < kRows; ++i) data.AddRow({names[i % names.size()], i % 50, i * 1.001 + 0.0003});
    ReportTemplate t;
    PageTemplate p;
    p.bands.push_back(MakeBand(BandKind::PageHeader, "PH", 8, {Text("h", 0, 0, 150, 8, "Page [Page]")}));
    p.bands.push_back(MakeBand(BandKind::MasterData, "M", 5,
                               {Text("n", 0, 0, 40, 5, "[Data.Name]"), Text("q", 40, 0, 20, 5, "[Data.Qty]"),
                                Text("a", 60, 0, 40, 5, "[Data.Amount]")},
                               "Data"));
    t.pages.push_back(p);
    report.SetTemplate(t);
    report.SetDataSource(&data);
  }
  QString Path(const QString& name) const { return dir.filePath(name); }
};

TEST_F(StreamedXlsFixture, CellsReadBackSheetBySheet) {
  const PreparedReport& p = report.Prepare();
  ExportXls(p, Path("Sales.xls"), kMaxRows);
  // What the pages show, in order: every text and number once.
  QStringList expected;
  for (const PreparedPage& page : p.pages)
    for (const DrawItem& it : page.items)
      if (it.kind == ItemKind::Text && !it.text.isEmpty())
        expected << (it.hasNumber ? QString::number(PrintedFigure(it.text), 'g', 17) : "T|" + it.text);
  QStringList cells;
  std::vector<int> sheetRows, sheetPages;
  for (const testsupport::XlsCell& c : testsupport::ReadXls(Path("Sales.xls").toStdString())) {
    if (c.sheet >= static_cast<int>(sheetRows.size())) {
      // A sheet starts at a page: its first cell is a page header.
      EXPECT_TRUE(c.kind == testsupport::XlsCell::Kind::Text && c.text.startsWith("Page ")) << c.text.toStdString();
      sheetRows.resize(c.sheet + 1, 0);
      sheetPages.resize(c.sheet + 1, 0);
    }
    sheetRows[c.sheet] = std::max(sheetRows[c.sheet], c.row + 1);
    if (c.kind == testsupport::XlsCell::Kind::Text && c.text.startsWith("Page ")) ++sheetPages[c.sheet];
    cells << (c.kind == testsupport::XlsCell::Kind::Number ? QString::number(c.number, 'g', 17) : "T|" + c.text);
  }
  EXPECT_EQ(cells, expected);
  EXPECT_GE(sheetRows.size(), 4u);
  for (int rows : sheetRows) EXPECT_LE(rows, kMaxRows);
  // Each page's header is merged over the columns: one merged area per page of a sheet.
  const testsupport::ProcessResult merged = testsupport::RunPythonCode(R"(
import sys, xlrd
b = xlrd.open_workbook(sys.argv[1], formatting_info=True)
print(' '.join(str(len(s.merged_cells)) for s in b.sheets()))
)", {Path("Sales.xls")});
  ASSERT_TRUE(testsupport::Succeeded(merged));
  QStringList pagesPerSheet;
  for (int n : sheetPages) pagesPerSheet << QString::number(n);
  EXPECT_EQ(merged.qout().trimmed(), pagesPerSheet.join(' '));
  // The file written piece by piece is the workbook built whole.
  QFile f(Path("Sales.xls"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray written = f.readAll();
  EXPECT_GT(written.size(), 2 * 65536);
  EXPECT_TRUE(written == BuildCompoundFile("Workbook", BuildXlsWorkbook(p, kMaxRows, "Sales")));
}

TEST_F(StreamedXlsFixture, AWriteFailingMidwayLeavesNoFile) {
  // The file-size limit stops the workbook partway through its cells.
  const PreparedReport& p = report.Prepare();
  for (const bool olderFile : {false, true}) {
    SCOPED_TRACE(olderFile ? "over an older file" : "no older file");
    testsupport::TempFolder folder;
    const QString path = folder.filePath("Sales.xls");
    const QByteArray old("an older export");
    if (olderFile) {
      QFile f(path);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(old);
    }
    const int status = testsupport::RunUnderFileSizeLimit(100000, [&] {
      try {
        ExportXls(p, path, kMaxRows);
        return 0;
      } catch (const ReportError& e) {
        return QString::fromUtf8(e.what()).contains(path) ? 1 : 2;  // the message names the file
      } catch (...) {
        return 3;
      }
    });
    EXPECT_EQ(status, 1);
    QFile f(path);
    if (olderFile) {
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_EQ(f.readAll(), old);
    } else {
      EXPECT_FALSE(f.exists());
    }
    EXPECT_EQ(QDir(folder.qpath()).entryList(QDir::Files | QDir::Hidden).size(), olderFile ? 1 : 0);
  }
}

TEST_F(ExportFixture, SpreadsheetXmlHoldsTheSameCells) {
  report.ExportSpreadsheetXml(Path("Weekly.xml"));
  QFile f(Path("Weekly.xml"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  QXmlStreamReader x(&f);
  QStringList numbers, texts;
  int breaks = 0;
  while (!x.atEnd()) {
    if (x.readNext() != QXmlStreamReader::StartElement) continue;
    if (x.name() == QLatin1String("Data")) {
      const bool number = x.attributes().value("urn:schemas-microsoft-com:office:spreadsheet", "Type") == QLatin1String("Number");
      (number ? numbers : texts) << x.readElementText();
    } else if (x.name() == QLatin1String("RowBreak")) {
      ++breaks;
    }
  }
  EXPECT_FALSE(x.hasError()) << x.errorString().toStdString();
  EXPECT_TRUE(numbers.contains("12345.68"));
  EXPECT_TRUE(numbers.contains("30116.25"));
  EXPECT_TRUE(texts.contains("Page 3 of 3"));
  EXPECT_EQ(breaks, 2);
}

// The texts the layout hands an export are its cells' own, page after page and on a second
// round: the same items and values as built from the report, blank cells without one.
TEST_F(ExportFixture, LaidOutCellsHoldTheTextsOfTheirPage) {
  const PreparedReport& r = report.Prepare();
  ASSERT_GE(r.pages.size(), 3u);
  const std::vector<FormatKind> kinds = FormatKinds(r);
  GridLayout layout(r);
  size_t texts = 0, numbers = 0;
  for (int round = 0; round < 2; ++round)
    for (size_t p = 0; p < layout.pageCount(); ++p) {
      SCOPED_TRACE("round " + std::to_string(round) + ", page " + std::to_string(p));
      for (const GridCell& c : layout.NextPage().cells) {
        ASSERT_EQ(static_cast<size_t>(c.page), p);
        const DrawItem* item = layout.ItemOf(c);
        ASSERT_EQ(item == nullptr, c.item < 0);
        if (!item) continue;
        EXPECT_EQ(*item, CellItem(r, c));
        const CellValue built = ValueOf(c, item, kinds), fromReport = ValueOf(r, c, kinds);
        EXPECT_EQ(built.kind, fromReport.kind);
        EXPECT_EQ(std::bit_cast<uint64_t>(built.number), std::bit_cast<uint64_t>(fromReport.number));
        EXPECT_EQ(built.text, fromReport.text);
        EXPECT_EQ(built.whole, fromReport.whole);
        ++(built.kind == CellValue::Kind::Number ? numbers : texts);
      }
    }
  EXPECT_GT(texts, 0u);
  EXPECT_GT(numbers, 0u);
}

TEST_F(ExportFixture, FailedExportsReportAndLeaveNothing) {
  const QString missing = Path("MailReports/Weekly");
  EXPECT_THROW(report.ExportPdf(missing + ".pdf"), ReportError);
  EXPECT_THROW(report.ExportXls(missing + ".xls"), ReportError);
  EXPECT_THROW(report.ExportSpreadsheetXml(missing + ".xml"), ReportError);
  EXPECT_TRUE(QDir(dir.qpath()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
  // An older file of the name is replaced whole.
  QFile old(Path("Weekly.xls"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write(QByteArray(100000, 'z'));
  old.close();
  report.ExportXls(Path("Weekly.xls"));
  QFile now(Path("Weekly.xls"));
  ASSERT_TRUE(now.open(QIODevice::ReadOnly));
  EXPECT_TRUE(now.read(8) == QByteArray::fromHex("D0CF11E0A1B11AE1"));
  EXPECT_EQ(QDir(dir.qpath()).entryList(QDir::Files), QStringList{"Weekly.xls"});
}

// The grid rounds text edges to a tenth of a millimetre in the items' float arithmetic and
// merges tops closer than 1 mm. These positions were found by trying every pair of tenths
// 1 mm apart from 10 to 60 mm: in float, 32.8f - 31.8f is just over 1 (two rows); rounded in
// double instead, it becomes one row, so the cells below would move.
TEST(XlsGrid, EdgesOneMillimetreApartKeepTheirFloatRounding) {
  struct Placed {
    float x, y, w, h;
    const char* text;
    int row, col;  // where xlrd finds the cell
  };
  struct Case {
    const char* what;
    std::vector<Placed> texts;
  };
  const Case cases[] = {
      {"left edges 15.3 and 16.3 share a column",
       {{15.3f, 20, 20, 5, "A", 0, 0}, {16.3f, 30, 20, 5, "B", 1, 0}}},
      {"a text starting where another ends has a column of its own",
       {{10, 20, 5.3f, 5, "E", 0, 0}, {15.3f, 30, 20, 5, "F", 1, 1}}},
      {"top edges 31.8 and 32.8 start two rows",
       {{20, 31.8f, 30, 5, "C", 0, 0}, {60, 32.8f, 30, 5, "D", 1, 1}}},
  };
  testsupport::TempFolder dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PreparedReport r;
    r.styles.emplace_back();
    r.pages.emplace_back();
    QStringList want;
    for (const Placed& t : c.texts) {
      DrawItem it;
      it.x = t.x;
      it.y = t.y;
      it.w = t.w;
      it.h = t.h;
      it.text = t.text;
      r.pages.back().items.push_back(it);
      want << QString("%1@%2,%3").arg(t.text).arg(t.row).arg(t.col);
    }
    const QString path = dir.filePath("grid.xls");
    ExportXls(r, path);
    QStringList got;
    for (const testsupport::XlsCell& cell : testsupport::ReadXls(path.toStdString()))
      got << QString("%1@%2,%3").arg(cell.text).arg(cell.row).arg(cell.col);
    EXPECT_EQ(got, want);
  }
}

// A line that is no record beside the records' columns (a field at 1 mm, a wide one at 13 mm,
// figures from 80 mm): a label with its value after it, as the Selection block prints "Zero
// checks:" and "No". The value starts inside the wide field's column, which the label runs
// into: it takes the next column its box reaches, and the label is merged over the room it has
// on the page. Texts at a field's edge, overlapping texts, and a value whose box ends before the
// next column keep the column they start in.
TEST(XlsGrid, ALabelKeepsTheRoomItHasOnThePageBesideItsValue) {
  struct Placed {
    float x, w;
    const char* text;
  };
  struct Case {
    const char* what;
    std::vector<Placed> line;
    QStringList cells;  // "text@column+span" of the line
  };
  const Case cases[] = {
      {"a label running into the column its value starts in", {{2, 38, "Zero checks:"}, {40, 150, "No"}},
       {"Zero checks:@0+2", "No@2+2"}},
      {"a value at a field's edge", {{2, 11, "Date:"}, {13, 150, "01/11/2016"}}, {"Date:@0+1", "01/11/2016@1+3"}},
      {"overlapping texts", {{4, 120, "Branch Sales"}, {60, 126, "per branch"}}, {"Branch Sales@0+1", "per branch@1+3"}},
      {"a value whose box ends before the next column", {{2, 38, "Items"}, {40, 30, "12"}}, {"Items@0+1", "12@1+1"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PreparedReport r;
    r.styles.emplace_back();
    r.pages.emplace_back();
    auto add = [&](float x, float y, float w, const QString& text) {
      DrawItem it;
      it.x = x;
      it.y = y;
      it.w = w;
      it.h = 5;
      it.text = text;
      r.pages.back().items.push_back(it);
    };
    for (const Placed& t : c.line) add(t.x, 10, t.w, t.text);
    for (float y : {20.0f, 30.0f}) {  // two records
      add(1, y, 12, "1");
      add(13, y, 67, "Harbour Road");
      add(80, y, 30, "1,000.00");
      add(110, y, 30, "27.40");
    }
    const std::vector<GridSheet> sheets = BuildGrid(r);
    ASSERT_EQ(sheets.size(), 1u);
    QStringList line, records;
    for (const GridCell& cell : sheets[0].cells) {
      if (cell.item < 0) continue;
      const QString at = QString("%1@%2+%3").arg(CellItem(r, cell).text).arg(cell.col).arg(cell.colSpan);
      (cell.row == 0 ? line : records) << at;
    }
    EXPECT_EQ(line, c.cells);
    const QStringList record{"1@0+1", "Harbour Road@1+1", "1,000.00@2+1", "27.40@3+1"};
    EXPECT_EQ(records, record + record) << "the records keep one column per field";
  }
}

// A report laid out as the chain's templates are: a title on a coloured bar, white headings on a
// coloured band, rows of fields with room between them, a summary and a page footer whose
// texts start inside the fields' columns.
TEST(XlsGrid, EachLineIsARowAndEachFieldAColumn) {
  SalesData d;
  const char* names[] = {"Harbour Road", "Old Town", "Riverside", "Airport T2"};
  for (int i = 0; i < 4; ++i) d.Branch(1, i + 1, names[i], 1000.111 * (i + 1));
  const QColor bar("#1f3a5f"), band("#2f5d8a"), white("#ffffff");
  ReportTemplate t;
  t.title = "Branch Sales";
  PageTemplate p;
  p.bands.push_back(MakeBand(BandKind::ReportTitle, "Title", 20,
                             {FilledRect(0, 0, 190, 12, bar), Coloured(Text("t", 4, 1.5, 120, 9, "Branch Sales"), white),
                              Coloured(Text("s", 110, 1.5, 76, 9, "per branch"), QColor("#dce6f2")),
                              Coloured(Text("sel", 0, 14, 90, 5, "Selection"), white)}));
  p.bands.push_back(MakeBand(BandKind::Header, "Headings", 8,
                             {FilledRect(0, 0, 190, 7, band), Coloured(Text("h1", 1, 0, 13, 7, "No."), white),
                              Coloured(Text("h2", 14, 0, 70, 7, "Branch"), white),
                              Coloured(Text("h3", 84, 0, 30, 7, "Total"), white)}));
  p.bands.push_back(MakeBand(BandKind::MasterData, "MasterData1", 6,
                             {Text("id", 1, 0.5, 13, 5, "[Data.BranchID]"), Text("n", 14, 0.5, 70, 5, "[Data.BranchName]"),
                              Text("v", 84, 0.5, 30, 5, "[Data.Total]", "#,##0.00")},
                             "Data"));
  p.bands.push_back(MakeBand(BandKind::ReportSummary, "Summary", 10,
                             {Text("a", 14, 2, 70, 6, "All branches"),
                              Text("sum", 84, 2, 30, 6, "[SUM(Data.Total, MasterData1)]", "#,##0.00")}));
  p.bands.push_back(MakeBand(BandKind::PageFooter, "Footer", 6,
                             {Text("f1", 0, 1, 100, 4, "Orvenstar Reports"), Text("f2", 100, 1, 90, 4, "Page [Page]")}));
  t.pages.push_back(p);
  Report report;
  report.SetTemplate(t);
  report.SetDataSource(&d.data);
  testsupport::TempFolder dir;
  report.ExportXls(dir.filePath("grid.xls"));
  QString sheets;
  const std::vector<ReadCell> cells = ReadFirstSheet(dir.filePath("grid.xls"), &sheets);
  QStringList got;
  for (const ReadCell& c : cells) got << c.at;
  const QStringList want{
      "0,0 T Branch Sales", "0,2 T per branch",  // the title merged over the first two columns
      "1,0 T Selection",
      "2,0 T No.", "2,1 T Branch", "2,2 T Total",
      "3,0 N 1.0 General", "3,1 T Harbour Road", "3,2 N 1000.11 #,##0.00",
      "4,0 N 2.0 General", "4,1 T Old Town", "4,2 N 2000.22 #,##0.00",
      "5,0 N 3.0 General", "5,1 T Riverside", "5,2 N 3000.33 #,##0.00",
      "6,0 N 4.0 General", "6,1 T Airport T2", "6,2 N 4000.44 #,##0.00",
      "7,1 T All branches", "7,2 N 10001.11 #,##0.00",
      "8,0 T Orvenstar Reports", "8,2 T Page 1"};
  EXPECT_EQ(got, want);
  EXPECT_EQ(sheets, "Branch Sales");
  // The bands' colours are the cells' fills; a light text on no fill is written dark.
  auto at = [&](const QString& prefix) {
    for (const ReadCell& c : cells)
      if (c.at.startsWith(prefix)) return c;
    ADD_FAILURE() << "no cell " << prefix.toStdString();
    return ReadCell{};
  };
  struct Look {
    const char* cell;
    const char* font;
    const char* fill;
  };
  for (const Look& l : {Look{"0,0 ", "#ffffff", "#1f3a5f"}, Look{"0,2 ", "#dce6f2", "#1f3a5f"},
                        Look{"1,0 ", "#000000", "none"}, Look{"2,0 ", "#ffffff", "#2f5d8a"},
                        Look{"2,2 ", "#ffffff", "#2f5d8a"}, Look{"3,1 ", "#000000", "none"}}) {
    SCOPED_TRACE(l.cell);
    const ReadCell c = at(l.cell);
    EXPECT_EQ(c.font, l.font);
    EXPECT_EQ(c.fill, l.fill);
  }
}

// Figures hold what the page prints, rounded to its decimals, under its display format;
// whole figures of a format with optional decimals get a format without them; dates shown
// by a display format are date cells.
TEST(XlsCells, FiguresAndDatesAsPrinted) {
  struct Case {
    FieldKind kind;
    QVariant value;
    const char* format;
    const char* printed;  // what the page shows
    const char* cell;     // what xlrd reads
  };
  const Case cases[] = {
      {FieldKind::Float, 14233.829999999969, "#,##0.00", "14,233.83", "N 14233.83 #,##0.00"},
      {FieldKind::Float, 105404.98000000017, "#,##0.00", "105,404.98", "N 105404.98 #,##0.00"},
      {FieldKind::Float, 61.0, "#,##0.##", "61", "N 61.0 #,##0"},
      {FieldKind::Float, 61.5, "#,##0.##", "61.5", "N 61.5 #,##0.##"},
      {FieldKind::Float, 2.996, "#,##0.##", "3", "N 3.0 #,##0"},
      {FieldKind::Float, 12.3456, "0.00'%'", "12.35%", "N 12.35 0.00\"%\""},
      {FieldKind::Float, -0.004, "0.00", "0.00", "N 0.0 0.00"},
      {FieldKind::Float, -1234.56, "+#,##0.0;-#,##0.0;0.0", "-1,234.6", "N -1234.6 +#,##0.0;-#,##0.0;0.0"},
      {FieldKind::Integer, 1700, "#,##0", "1,700", "N 1700.0 #,##0"},
      {FieldKind::Date, QDate(2016, 11, 1), "dd/mm/yyyy", "01/11/2016", "D 42675.0 dd/mm/yyyy"},
      {FieldKind::DateTime, QDateTime(QDate(2017, 1, 31), QTime(13, 45)), "dd/mm/yyyy hh:nn", "31/01/2017 13:45",
       "D 42766.572916666664 dd/mm/yyyy hh:mm"},
      {FieldKind::Date, QDate(2016, 11, 1), "", "01/11/2016", "T 01/11/2016"},  // no format: as shown
  };
  TableSource data("Data");
  std::vector<ReportObject> texts;
  QVariantList row;
  for (size_t i = 0; i < std::size(cases); ++i) {
    const QString field = QString("F%1").arg(i);
    data.AddField(field, cases[i].kind);
    row << cases[i].value;
    texts.push_back(Text(field, 15.0 * i, 0, 15, 5, "[Data." + field + "]", cases[i].format));
  }
  data.AddRow(row);
  ReportTemplate t;
  PageTemplate p;
  p.orientation = Orientation::Landscape;
  p.bands.push_back(MakeBand(BandKind::MasterData, "M", 5, texts, "Data"));
  t.pages.push_back(p);
  Report report;
  report.SetTemplate(t);
  report.SetDataSource(&data);
  const PreparedReport& prepared = report.Prepare();
  QStringList printed;
  for (const DrawItem& it : prepared.pages[0].items) printed << it.text;
  testsupport::TempFolder dir;
  report.ExportXls(dir.filePath("cells.xls"));
  const std::vector<ReadCell> cells = ReadFirstSheet(dir.filePath("cells.xls"));
  ASSERT_EQ(cells.size(), std::size(cases));
  for (size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].printed);
    EXPECT_EQ(printed.value(static_cast<int>(i)), cases[i].printed);  // the preview is unchanged
    EXPECT_EQ(cells[i].at, QString("0,%1 %2").arg(i).arg(cases[i].cell));
  }
}

// A figure's cell holds exactly what reading its printed text back gives: figures already at
// their printed decimals, sums carrying binary error, halves, the largest figures and zeros.
TEST(XlsCells, AFigureIsWhatItsPrintedTextReadsBackAs) {
  auto printedWith = [](int decimals) {  // a text showing a number with that many decimals
    return decimals == 0 ? QStringLiteral("1,234") : QStringLiteral("1,234.") + QString(decimals, u'5');
  };
  auto check = [&](double x, int decimals) {
    SCOPED_TRACE(QString::number(x, 'g', 17).toStdString() + " with " + std::to_string(decimals) + " decimals");
    const double readBack = QString::number(x, 'f', decimals).toDouble();
    const double cell = AsPrinted(x, printedWith(decimals));
    EXPECT_EQ(std::bit_cast<uint64_t>(cell), std::bit_cast<uint64_t>(readBack)) << cell << " vs " << readBack;
  };
  const double figures[] = {0.1, 14233.83, 14233.829999999969, -1234.56, 61, 2.5, -2.5, 0.125, 0.375, 1.005,
                            0.1 + 0.2, 1e15 + 0.5, 4503599627370497.0, 9007199254740993.0, 1e22, 1e23,
                            1e-7, -1e-9, 0.0, -0.0, 123456789.123456789, 45035996273.70497, 4503599627.370496,
                            -45035996273704.96, 1.7976931348623157e308, 5e-324};
  for (double x : figures)
    for (int decimals : {0, 1, 2, 3, 5, 6, 15, 22, 23, 30, 64, 65, 340}) check(x, decimals);
  // Running totals of pennies and of thirds carry the binary error sums of a report do.
  double pennies = 0, thirds = 0;
  for (int i = 0; i < 5000; ++i) {
    pennies += 0.01;
    thirds += 1.0 / 3;
    for (int decimals : {0, 1, 2, 3}) {
      check(pennies, decimals);
      check(-thirds, decimals);
      check(i / 100.0, decimals);
    }
  }
  // Shares worked out of a total, as taxes included in a price are: seldom at their decimals.
  for (int cents = 1; cents < 20000; cents += 7)
    for (double rate : {0.07, 0.13, 0.19, 0.24}) {
      const double total = cents / 100.0, tax = total * rate / (1 + rate);
      for (int decimals : {2, 3, 4}) {
        check(tax, decimals);
        check(-tax, decimals);
        check(total - tax, decimals);
      }
    }
}

TEST(XlsSheets, NamedAfterTheReport) {
  struct Case {
    const char* base;
    int index;
    const char* name;
  };
  const Case cases[] = {
      {"Branch Sales", 0, "Branch Sales"},
      {"Branch Sales", 2, "Branch Sales (3)"},
      {"Sales: 01/11 [draft]?*\\", 0, "Sales 01 11 draft"},
      {"'Quoted'", 0, "Quoted"},
      {"", 0, "Report"},
      {" / ", 1, "Report (2)"},
      {"Branch Discounts Types Summary by Month", 0, "Branch Discounts Types Summary"},
      {"Branch Discounts Types Summary by Month", 1, "Branch Discounts Types Summ (2)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.base);
    const QString name = SheetName(QString::fromUtf8(c.base), c.index);
    EXPECT_EQ(name, c.name);
    EXPECT_LE(name.size(), 31);
  }
  // A report without a title is named after its file.
  PreparedReport r;
  r.styles.emplace_back();
  r.pages.emplace_back();
  DrawItem it;
  it.w = 20;
  it.h = 5;
  it.text = "x";
  r.pages.back().items.push_back(it);
  testsupport::TempFolder dir;
  ExportXls(r, dir.filePath("Weekly [all].xls"));
  QString sheets;
  ReadFirstSheet(dir.filePath("Weekly [all].xls"), &sheets);
  EXPECT_EQ(sheets, "Weekly all");
}

// A chart is a picture on the page: its bars' labels and axis figures are no cells.
TEST(XlsGrid, ChartsStayOutOfTheCells) {
  SalesData d;
  d.Branch(1, 1, "Harbour Road", 74953);
  d.Branch(1, 2, "Old Town", 1200.5);
  ReportObject chart;
  chart.kind = ObjectKind::Chart;
  chart.name = "Chart";
  chart.top = 6;
  chart.width = 190;
  chart.height = 60;
  chart.dataset = "Data";
  chart.categoryField = "BranchName";
  chart.valueField = "Total";
  chart.format = "#,##0";
  ReportTemplate t;
  PageTemplate p;
  p.bands.push_back(MakeBand(BandKind::ReportTitle, "Title", 70, {Text("t", 0, 0, 100, 5, "Sales by branch"), chart}));
  t.pages.push_back(p);
  Report report;
  report.SetTemplate(t);
  report.SetDataSource(&d.data);
  const PreparedReport& prepared = report.Prepare();
  // The page draws the chart's texts.
  const QStringList drawn = PageTexts(prepared.pages[0]);
  for (const char* text : {"Harbour Road", "Old Town", "74,953"}) EXPECT_TRUE(drawn.contains(text)) << text;
  testsupport::TempFolder dir;
  report.ExportXls(dir.filePath("chart.xls"));
  report.ExportSpreadsheetXml(dir.filePath("chart.xml"));
  QStringList cells;
  for (const ReadCell& c : ReadFirstSheet(dir.filePath("chart.xls"))) cells << c.at;
  EXPECT_EQ(cells, QStringList{"0,0 T Sales by branch"});
  QFile xml(dir.filePath("chart.xml"));
  ASSERT_TRUE(xml.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(xml.readAll());
  EXPECT_TRUE(text.contains("Sales by branch"));
  EXPECT_FALSE(text.contains("Harbour Road"));
  EXPECT_FALSE(text.contains("74,953"));
}

TEST(EmptyReport, ExportsOneBlankPage) {
  Report r;
  testsupport::TempFolder dir;
  r.ExportPdf(dir.filePath("empty.pdf"));
  EXPECT_TRUE(testsupport::RunProgram("pdfinfo", {dir.filePath("empty.pdf").toStdString()}).qout().contains(QRegularExpression("Pages:\\s+1\\n")));
  r.ExportXls(dir.filePath("empty.xls"));
  const testsupport::ProcessResult peer = testsupport::RunPythonCode("import sys, xlrd\nb = xlrd.open_workbook(sys.argv[1])\nprint(b.nsheets, b.sheet_by_index(0).nrows)",
                                {dir.filePath("empty.xls")});
  EXPECT_TRUE(testsupport::Succeeded(peer));
  const QString out = peer.qout();
  EXPECT_EQ(out.trimmed(), "1 0");
}

}  // namespace
}  // namespace orv::reporting::test
