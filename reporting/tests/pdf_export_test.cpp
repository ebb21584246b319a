// The PDF export keeps the shaping of each distinct text and compresses its streams at a fast
// level. Checked against Qt laying out every text afresh (word boxes from poppler's pdftotext
// -bbox must agree to the last digit) and against zlib's own stream headers.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QRegularExpression>

#include "fixtures.h"
#include "reporting/pdf_export.h"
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

}  // namespace
}  // namespace orv::reporting::test
