// The PDF export keeps the shaping of each distinct text, compresses its streams at a fast
// level and draws a long report in parts joined afterwards. Checked against Qt laying out every
// text afresh in one writer (word boxes from poppler's pdftotext -bbox must agree to the last
// digit), against zlib's own stream headers and against the joined file's own cross-references.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <set>

#include "fixtures.h"
#include "reporting/error.h"
#include "reporting/pdf_export.h"
#include "reporting/pdf_join.h"
#include "reporting/text_metrics.h"
#include "testsupport/readers.h"
#include "testsupport/temp_folder.h"

namespace orv::reporting::test {
namespace {

// More rows than one generation of kept shapes has room for distinct amounts, so older shapes
// are dropped and laid out again mid-report; texts in every alignment, wrapped and not, too wide
// for their box, right-to-left, with tabs and line breaks, underlined and justified.
constexpr int kRows = 5000;

struct ManyPages {
  TableSource data{"Data"};
  Report report;

  ManyPages() {
    static_assert(kRows > static_cast<int>(TextShapes::kMaxShapesPerGeneration));
    data.AddField("Name", FieldKind::String);
    data.AddField("Amount", FieldKind::Float, "#,##0.00");
    data.AddField("Note", FieldKind::String);
    const QStringList names = {QStringLiteral("Harbour Road"), QString::fromUtf8("Café Crème"),
                               QString::fromUtf8("فرع الرياض"), QStringLiteral("Tab\tinside"),
                               QStringLiteral("Two\nlines"), QStringLiteral("A name far too long to fit its narrow box at all"),
                               QStringLiteral("  spaced  "), QStringLiteral("x"), QStringLiteral("Old Town 7")};
    const QStringList notes = {QStringLiteral("short"), QStringLiteral("several words that wrap onto more lines"),
                               QStringLiteral("fits")};
    for (int i = 0; i < kRows; ++i)
      data.AddRow({names[i % names.size()], i * 1.37 - 500, notes[i % notes.size()]});

    auto styled = [](ReportObject o, HAlign h, VAlign v, bool wrap = false) {
      o.style.hAlign = h;
      o.style.vAlign = v;
      o.style.wordWrap = wrap;
      return o;
    };
    ReportObject underlined = Text("u", 150, 0, 30, 6, "[Data.Name]");
    underlined.style.font.underline = true;
    ReportObject justified = styled(Text("j", 180, 0, 25, 6, "[Data.Note]"), HAlign::Justify, VAlign::Top, true);
    ReportTemplate t;
    PageTemplate p;
    p.bands.push_back(MakeBand(BandKind::PageHeader, "PH", 8, {Text("h", 0, 0, 100, 8, "Page [Page] of [TotalPages]")}));
    p.bands.push_back(MakeBand(
        BandKind::MasterData, "M", 6,
        {Text("n", 0, 0, 30, 6, "[Data.Name]"),
         styled(Text("a", 30, 0, 30, 6, "[Data.Amount]"), HAlign::Right, VAlign::Center),
         styled(Text("c", 60, 0, 30, 6, "[Data.Amount]"), HAlign::Center, VAlign::Bottom),
         styled(Text("w", 90, 0, 20, 6, "[Data.Note]"), HAlign::Left, VAlign::Top, true),
         styled(Text("r", 110, 0, 40, 6, "[Data.Name] [Data.Amount]"), HAlign::Right, VAlign::Bottom, true),
         underlined, justified},
        "Data"));
    t.pages.push_back(p);
    report.SetTemplate(t);
    report.SetDataSource(&data);
  }
};

TEST(PdfText, KeptShapesDrawWhereQtLaysOutEachText) {
  testsupport::TempFolder dir;
  ManyPages m;
  const PreparedReport& p = m.report.Prepare();
  ASSERT_GT(p.pages.size(), 100u);
  const QString kept = dir.filePath("kept.pdf"), each = dir.filePath("each.pdf");
  ExportPdf(p, kept, PdfTextShaping::ReuseShapes);
  ExportPdf(p, each, PdfTextShaping::ShapeEach);

  const QString keptBoxes = testsupport::ReadPdfWordBoxes(kept.toStdString());
  const QString eachBoxes = testsupport::ReadPdfWordBoxes(each.toStdString());
  EXPECT_GT(keptBoxes.count(QStringLiteral("<word ")), kRows * 5);
  EXPECT_TRUE(keptBoxes == eachBoxes) << "the word boxes differ";
  const QString keptText = testsupport::ReadPdfText(kept.toStdString());
  EXPECT_EQ(keptText, testsupport::ReadPdfText(each.toStdString()));
  for (const char* expected : {"Page 2 of", "Harbour Road", "Café", "-500.00", "6,348.63", "several"})
    EXPECT_TRUE(keptText.contains(QString::fromUtf8(expected))) << expected;
}

// zlib's second header byte tells the level a stream was made at (FLEVEL, its top two bits):
// 0 for level 1, 1 for 2 to 5, 2 for the default 6, 3 for 7 to 9.
int HeaderLevel(const QByteArray& zlibStream) { return static_cast<uchar>(zlibStream[1]) >> 6; }
constexpr int kDefaultLevelHeader = 2;

TEST(PdfExport, StreamsAreCompressedFastWhileOtherZlibUsersKeepTheirLevel) {
  testsupport::TempFolder dir;
  ManyPages m;
  const QString path = dir.filePath("fast.pdf");
  ExportPdf(m.report.Prepare(), path);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QByteArray pdf = file.readAll();
  int streams = 0;
  static const QRegularExpression start(QStringLiteral("stream\r?\n"));
  const QString latin = QString::fromLatin1(pdf);
  for (auto it = start.globalMatch(latin); it.hasNext();) {
    const qsizetype at = it.next().capturedEnd();
    const QByteArray head = pdf.mid(at, 2);
    if (head.size() < 2 || static_cast<uchar>(head[0]) != 0x78) continue;  // not a zlib stream
    ++streams;
    EXPECT_LT(HeaderLevel(head), kDefaultLevelHeader) << "stream at byte " << at;
  }
  EXPECT_GT(streams, 100);  // a content stream per page, fonts besides

  // The same process, off the export: zlib's callers get what they ask for.
  const QByteArray data = QByteArray("amounts and names, over and over ").repeated(4000);
  EXPECT_EQ(HeaderLevel(qCompress(data).mid(4)), kDefaultLevelHeader);  // after Qt's size prefix
  EXPECT_EQ(HeaderLevel(qCompress(data, 9).mid(4)), 3);
  EXPECT_EQ(qUncompress(qCompress(data)), data);
}

QByteArray ReadAll(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Checks that every object the cross-reference table lists starts where it says, and returns
// the page count of the trailer's page tree root.
int CheckedPageCount(const QByteArray& pdf) {
  const qsizetype startxref = pdf.lastIndexOf("startxref");
  EXPECT_GE(startxref, 0);
  const qsizetype xref = pdf.mid(startxref + 9).trimmed().split('\n').front().toLongLong();
  EXPECT_TRUE(pdf.mid(xref).startsWith("xref\n0 "));
  const QList<QByteArray> head = pdf.mid(xref).split('\n');
  const int size = head[1].split(' ')[1].toInt();
  int used = 0;
  for (int n = 1; n < size; ++n) {
    const QByteArray entry = head[2 + n];
    if (!entry.endsWith("n ")) continue;
    ++used;
    const qsizetype at = entry.left(10).toLongLong();
    EXPECT_TRUE(pdf.mid(at).startsWith(QByteArray::number(n) + " 0 obj")) << "object " << n << " at " << at;
  }
  EXPECT_GT(used, size / 2);
  static const QRegularExpression root(QStringLiteral("/Root (\\d+) 0 R")), pages(QStringLiteral("/Pages (\\d+) 0 R")),
      count(QStringLiteral("/Count (\\d+)"));
  const QString latin = QString::fromLatin1(pdf);
  const QString trailer = latin.mid(latin.lastIndexOf(QStringLiteral("trailer")));
  const int catalog = root.match(trailer).captured(1).toInt();
  const qsizetype catalogAt = latin.indexOf(QStringLiteral("\n%1 0 obj").arg(catalog));
  const int tree = pages.match(latin, catalogAt).captured(1).toInt();
  return count.match(latin, latin.indexOf(QStringLiteral("\n%1 0 obj").arg(tree))).captured(1).toInt();
}

TEST(PdfParts, JoinedPartsShowWhatOneWriterDraws) {
  testsupport::TempFolder dir;
  ManyPages m;
  const PreparedReport& p = m.report.Prepare();
  const int pages = static_cast<int>(p.pages.size());
  ASSERT_GT(pages, 100);
  const QString whole = dir.filePath("whole.pdf");
  ExportPdf(p, whole, PdfTextShaping::ReuseShapes, 1);
  const QString wholeBoxes = testsupport::ReadPdfWordBoxes(whole.toStdString());
  const QString wholeText = testsupport::ReadPdfText(whole.toStdString());
  ASSERT_EQ(CheckedPageCount(ReadAll(whole)), pages);

  // Two parts; parts of unequal lengths; more parts than there are pages (one page each).
  for (const size_t parts : {size_t{2}, size_t{7}, static_cast<size_t>(pages) + 5}) {
    SCOPED_TRACE(parts);
    const QString joined = dir.filePath(QStringLiteral("parts-%1.pdf").arg(parts));
    ExportPdf(p, joined, PdfTextShaping::ReuseShapes, parts);
    EXPECT_TRUE(testsupport::ReadPdfWordBoxes(joined.toStdString()) == wholeBoxes) << "the word boxes differ";
    EXPECT_EQ(testsupport::ReadPdfText(joined.toStdString()), wholeText);
    EXPECT_EQ(testsupport::PdfPageCount(joined.toStdString()), pages);
    EXPECT_EQ(CheckedPageCount(ReadAll(joined)), pages);
    EXPECT_NE(ReadAll(joined), ReadAll(whole));  // it was drawn in parts
  }
  // The parts' temporary files are gone.
  EXPECT_EQ(QDir(dir.qpath()).entryList(QDir::Files).size(), 4);
}

// Each item is drawn in its own style's colours, whichever styles the items before it had: the
// page, rendered without smoothing, shows every colour where its item lies and nowhere else.
TEST(PdfExport, EachItemIsDrawnInItsOwnStylesColours) {
  const QColor red(255, 0, 0), yellow(255, 255, 0), blue(0, 0, 255), green(0, 160, 0), magenta(255, 0, 255),
      cyan(0, 255, 255), white(255, 255, 255);
  ReportObject boxed = Coloured(Text("t", 10, 10, 80, 20, "MMMMMMMM"), red);
  boxed.style.font.size = 28;
  boxed.style.font.bold = true;
  boxed.style.fill = yellow;
  boxed.style.frame = Frame{true, true, true, true, 1.5, blue};
  ReportObject line = Coloured(Text({}, 10, 60, 80, 0, {}), green);
  line.kind = ObjectKind::Line;
  line.style.frame.width = 1.5;
  ReportObject shape = FilledRect(110, 10, 60, 60, cyan);
  shape.style.color = magenta;
  shape.style.frame.width = 1.5;
  // A plain black text after them all, and the first item again: neither takes another's colour.
  ReportObject after = Text("a", 10, 90, 80, 10, "plain");
  ReportObject again = boxed;
  again.top = 110;
  Report report = ReportOver({}, {MakeBand(BandKind::ReportTitle, "T", 150, {boxed, line, shape, after, again})});
  testsupport::TempFolder dir;
  const QString pdf = dir.filePath("colours.pdf"), png = dir.filePath("colours");
  ExportPdf(report.Prepare(), pdf);
  constexpr int kRenderDpi = 72;
  ASSERT_TRUE(testsupport::Succeeded(testsupport::RunProgram(
      "pdftoppm", {"-r", std::to_string(kRenderDpi), "-aa", "no", "-aaVector", "no", "-png", "-singlefile",
                   pdf.toStdString(), png.toStdString()})));
  const QImage page(png + ".png");
  ASSERT_FALSE(page.isNull());
  const double margin = PageTemplate{}.marginLeft;  // the band starts at the page's margins
  // The colours inside a box given in mm on the band.
  auto coloursIn = [&](double left, double top, double width, double height) {
    std::set<QRgb> seen;
    const double px = kRenderDpi / 25.4;
    for (int y = static_cast<int>((margin + top) * px); y < static_cast<int>((margin + top + height) * px); ++y)
      for (int x = static_cast<int>((margin + left) * px); x < static_cast<int>((margin + left + width) * px); ++x)
        seen.insert(page.pixel(x, y) & RGB_MASK);
    return seen;
  };
  const struct {
    const char* what;
    double left, top, width, height;
    std::vector<QColor> expected;
  } cases[] = {
      {"text on its fill", 20, 13, 60, 14, {red, yellow}},
      {"the text's frame", 9.5, 9.5, 81, 1, {blue}},
      {"the line", 10, 59.5, 80, 1, {green}},
      {"the shape's inside", 115, 15, 50, 50, {cyan}},
      {"the shape's outline", 109.5, 9.5, 61, 1, {magenta}},
      {"the plain text", 10, 90, 80, 10, {QColor(0, 0, 0), white}},
      {"the first text again", 20, 113, 60, 14, {red, yellow}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::set<QRgb> expected;
    for (const QColor& colour : c.expected) expected.insert(colour.rgb() & RGB_MASK);
    EXPECT_EQ(coloursIn(c.left, c.top, c.width, c.height), expected);
  }
}

TEST(PdfParts, APartQtDidNotWriteIsRefusedByName) {
  testsupport::TempFolder dir;
  ManyPages m;
  const QString good = dir.filePath("good.pdf");
  ExportPdf(m.report.Prepare(), good, PdfTextShaping::ReuseShapes, 1);
  const QByteArray pdf = ReadAll(good);
  const struct {
    const char* name;
    QByteArray bytes;
  } cases[] = {
      {"empty", QByteArray()},
      {"no cross-references", QByteArray("%PDF-1.4\n1 0 obj\n<<>>\nendobj\n%%EOF\n")},
      {"cut short", pdf.left(pdf.size() / 2)},
      {"table pointing elsewhere", QByteArray(pdf).replace("startxref\n", "startxref\n1")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QString part = dir.filePath(QString::fromLatin1(c.name) + ".pdf");
    QFile file(part);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(c.bytes);
    file.close();
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    try {
      JoinPdfParts({good, part}, out);
      ADD_FAILURE() << "joined";
    } catch (const ReportError& e) {
      EXPECT_TRUE(QString::fromUtf8(e.what()).contains(part)) << e.what();
    }
  }
}

}  // namespace
}  // namespace orv::reporting::test
