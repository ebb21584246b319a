// Saving and opening prepared reports: exact round trips, and clear errors for files that
// are foreign, newer, truncated, damaged or inconsistent.
#include <gtest/gtest.h>

#include <QFile>
#include <QtEndian>

#include "reporting/error.h"
#include "reporting/ui/prepared_file.h"
#include "testsupport/png.h"
#include "testsupport/temp_folder.h"
#include "ui_fixtures.h"

namespace orv::reporting {

// Readable pages and outline entries in failure messages.
void PrintTo(const DrawItem& i, std::ostream* os) {
  *os << "{kind " << int(i.kind) << ", hasNumber " << i.hasNumber << ", style " << i.style << ", format " << i.format
      << ", picture " << i.picture << ", at " << i.x << "," << i.y << " size " << i.w << "x" << i.h << ", angles "
      << i.startAngle << "/" << i.spanAngle << ", number " << i.number << ", text \"" << i.text.toStdString() << "\"}";
}
void PrintTo(const PreparedPage& p, std::ostream* os) {
  *os << "{" << p.width << "x" << p.height << " mm, margins " << p.marginLeft << "," << p.marginTop << ","
      << p.marginRight << "," << p.marginBottom << ", items:";
  for (const DrawItem& i : p.items) {
    *os << "\n  ";
    PrintTo(i, os);
  }
  *os << "}";
}
void PrintTo(const OutlineEntry& e, std::ostream* os) {
  *os << "{\"" << e.title.toStdString() << "\", page " << e.page << ", y " << e.y << ", parent " << e.parent << "}";
}

namespace {

using test::AddText;

// A report using every kind of item, pooled data and a nested outline.
PreparedReport RichReport() {
  PreparedReport r;
  r.title = "Branch sales — Ünïcode";
  TextStyle a;
  a.font = FontSpec{"Liberation Serif", 11.5, true, false, true, false};
  a.color = QColor(10, 20, 30);
  a.fill = QColor(250, 240, 200, 128);
  a.frame = Frame{true, false, true, true, 0.35, QColor(200, 0, 0)};
  a.hAlign = HAlign::Right;
  a.vAlign = VAlign::Center;
  a.wordWrap = true;
  r.styles.push_back(a);
  r.styles.push_back(TextStyle{});  // invalid fill stays "no fill"
  TextStyle chartLabel;  // a chart's label, with and without word wrap
  chartLabel.chartPart = true;
  r.styles.push_back(chartLabel);
  chartLabel.wordWrap = true;
  r.styles.push_back(chartLabel);
  r.formats << "#,##0.00" << "dd/mm/yyyy";
  r.pictures.push_back(testsupport::SolidPng(4, 3, QColor(10, 200, 30)));
  r.pages.resize(2);
  r.pages[1].width = 297;
  r.pages[1].height = 210;
  r.pages[1].marginLeft = 7.5;
  AddText(r, 0, "Total", 10, 20, 30, 5);
  DrawItem number;
  number.kind = ItemKind::Text;
  number.hasNumber = true;
  number.number = 1234.5;
  number.format = 0;
  number.text = "1,234.50";
  number.x = 50.25f;
  r.pages[0].items.push_back(number);
  for (ItemKind k : {ItemKind::Line, ItemKind::Rect, ItemKind::Ellipse, ItemKind::Pie}) {
    DrawItem it;
    it.kind = k;
    it.style = 1;
    it.x = 5, it.y = 6, it.w = -7, it.h = 8;
    it.startAngle = 90, it.spanAngle = 45.5f;
    r.pages[1].items.push_back(it);
  }
  DrawItem pic;
  pic.kind = ItemKind::Picture;
  pic.picture = 0;
  pic.w = pic.h = 10;
  r.pages[1].items.push_back(pic);
  r.outline = {{"Company 1", 0, 12.5, -1}, {"Branch 7", 1, 40, 0}, {"Company 2", 1, 90, -1}};
  r.outlineVisible = true;
  return r;
}

void ExpectSame(const PreparedReport& a, const PreparedReport& b) {
  EXPECT_EQ(a.title, b.title);
  EXPECT_TRUE(a.styles == b.styles);
  EXPECT_EQ(a.formats, b.formats);
  EXPECT_EQ(a.pictures, b.pictures);
  EXPECT_EQ(a.outlineVisible, b.outlineVisible);
  ASSERT_EQ(a.pages.size(), b.pages.size());
  for (size_t p = 0; p < a.pages.size(); ++p) EXPECT_EQ(a.pages[p], b.pages[p]) << "page " << p;
  EXPECT_EQ(a.outline, b.outline);
  EXPECT_TRUE(a == b);  // and nothing the lines above leave out
}

quint64 Fnv1a(const QByteArray& bytes) {
  quint64 h = 1469598103934665603ull;
  for (char c : bytes) {
    h ^= static_cast<unsigned char>(c);
    h *= 1099511628211ull;
  }
  return h;
}

// A file with a well-formed header around `payload` (its hash and length right).
QByteArray WithHeader(const QByteArray& payload, quint32 version = 1) {
  QByteArray out("ORVPREP", 8);
  quint32 v = qToLittleEndian(version);
  out.append(reinterpret_cast<const char*>(&v), 4);
  quint64 len = qToLittleEndian<quint64>(payload.size());
  out.append(reinterpret_cast<const char*>(&len), 8);
  quint64 h = qToLittleEndian(Fnv1a(payload));
  out.append(reinterpret_cast<const char*>(&h), 8);
  return out + payload;
}

std::string ParseError(const QByteArray& bytes) {
  try {
    ParsePrepared(bytes, "r.orp");
  } catch (const ReportError& e) {
    return e.what();
  }
  return "(no error)";
}

TEST(PreparedFile, RoundTripKeepsEverything) {
  const PreparedReport r = RichReport();
  ExpectSame(r, ParsePrepared(SerializePrepared(r), "mem"));
  const PreparedReport empty;
  ExpectSame(empty, ParsePrepared(SerializePrepared(empty), "mem"));
}

TEST(PreparedFile, SaveAndLoadThroughFiles) {
  testsupport::TempFolder dir;
  const QString path = dir.filePath("sales.orp");
  const PreparedReport r = RichReport();
  SavePrepared(r, path);
  ExpectSame(r, LoadPrepared(path));
  // A thousand pages stay compact (pooled styles, compressed).
  PreparedReport big = test::MakePages(1000);
  SavePrepared(big, path);
  EXPECT_LT(QFile(path).size(), 200 * 1000);
  EXPECT_EQ(LoadPrepared(path).pages.size(), 1000u);
}

TEST(PreparedFile, UnwritableTargetThrowsAndKeepsNothing) {
  testsupport::TempFolder dir;
  const QString path = dir.filePath("missing-folder/x.orp");
  EXPECT_THROW(SavePrepared(RichReport(), path), ReportError);
  EXPECT_FALSE(QFile::exists(path));
  try {
    LoadPrepared(dir.filePath("nope.orp"));
    FAIL() << "a missing file loaded";
  } catch (const ReportError& e) {
    EXPECT_NE(std::string(e.what()).find("nope.orp"), std::string::npos) << e.what();
  }
}

TEST(PreparedFile, BadFilesGiveClearErrors) {
  const QByteArray good = SerializePrepared(RichReport());
  QByteArray flipped = good;
  flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x5a);

  // A one-page report whose first item `change` spoils.
  const auto withFirstItem = [](auto change) {
    PreparedReport r = test::MakePages(1);
    DrawItem it = r.pages[0].items[0];
    change(it);
    r.pages[0].items.Set(0, it);
    return r;
  };
  const PreparedReport badStyle = withFirstItem([](DrawItem& it) { it.style = 7; });
  const PreparedReport badFormat = withFirstItem([](DrawItem& it) { it.format = 3; });
  const PreparedReport badPicture = withFirstItem([](DrawItem& it) {
    it.kind = ItemKind::Picture;
    it.picture = 0;
  });
  PreparedReport badOutlinePage = test::MakePages(2);
  badOutlinePage.outline = {{"x", 2, 0, -1}};
  PreparedReport forwardParent = test::MakePages(2);
  forwardParent.outline = {{"x", 0, 0, 1}, {"y", 1, 0, -1}};
  const PreparedReport nanItem =
      withFirstItem([](DrawItem& it) { it.x = std::numeric_limits<float>::quiet_NaN(); });

  QByteArray hugeClaim(4, '\xff');  // qCompress header claiming 4 GB unpacked
  hugeClaim += QByteArray(32, 'x');

  const struct {
    const char* name;
    QByteArray bytes;
    const char* expected;
  } cases[] = {
      {"empty", QByteArray(), "not a prepared report"},
      {"foreign", QByteArray("%PDF-1.4 hello world, this is not ours"), "not a prepared report"},
      {"newer", WithHeader(QByteArray("x"), 2), "format version 2"},
      {"truncated", good.left(good.size() - 10), "truncated"},
      {"header only", good.left(20), "ends early"},
      {"flipped byte", flipped, "checksum"},
      {"bad zlib", WithHeader(QByteArray("\0\0\0\x10garbage-garbage", 20)), "compressed"},
      {"huge claim", WithHeader(hugeClaim), "compressed"},
      {"style index", SerializePrepared(badStyle), "refers to style 7"},
      {"format index", SerializePrepared(badFormat), "refers to format 3"},
      {"picture index", SerializePrepared(badPicture), "refers to picture 0"},
      {"outline page", SerializePrepared(badOutlinePage), "points to page 3"},
      {"outline parent", SerializePrepared(forwardParent), "has parent 1"},
      {"not a number", SerializePrepared(nanItem), "not a number"},
  };
  for (const auto& c : cases) {
    const std::string what = ParseError(c.bytes);
    EXPECT_NE(what.find(c.expected), std::string::npos) << c.name << ": " << what;
    EXPECT_NE(what.find("r.orp"), std::string::npos) << c.name << ": " << what;
  }
}

TEST(PreparedFile, EveryTruncationIsAnErrorNotACrash) {
  const QByteArray good = SerializePrepared(RichReport());
  for (int n = 0; n < good.size(); n += 7)
    EXPECT_THROW(ParsePrepared(good.left(n), "cut"), ReportError) << n;
}

}  // namespace
}  // namespace orv::reporting
