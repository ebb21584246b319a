// Compact page items: whatever is pushed reads back as the same draw item, by index and by
// iteration, after truncation and after moving a block to another page; texts outlive the
// datasets they came from.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <limits>
#include <memory>

#include "fixtures.h"
#include "reporting/formatting.h"
#include "reporting/page_items.h"

namespace orv::reporting::test {
namespace {

DrawItem TextItem(float x, float y, const QString& text, short style = 0) {
  DrawItem it;
  it.x = x;
  it.y = y;
  it.w = 20;
  it.h = 5;
  it.style = style;
  it.text = text;
  return it;
}

DrawItem NumberItem(float x, float y, double n, const QString& text, short format) {
  DrawItem it = TextItem(x, y, text);
  it.hasNumber = true;
  it.number = n;
  it.format = format;
  return it;
}

// A page's worth of items: rows of several texts at one y, numbers with and without their
// format's text, shapes, and values that only compare equal bit for bit.
struct Pushed {
  DrawItem item;
  QString numberFormat;  // passed with the item when `withFormat`
  bool withFormat = false;
};

std::vector<Pushed> Sample() {
  std::vector<Pushed> v;
  for (int row = 0; row < 4; ++row) {
    const float y = 20 + row * 4.5f;
    v.push_back({TextItem(10, y, QString("Customer %1").arg(row % 2)), {}, false});
    v.push_back({NumberItem(40, y, 1234.5 + row, QString("1,%1.50").arg(234 + row), 1), "#,##0.00", true});
    v.push_back({TextItem(70, y, row % 2 ? QString() : QString(""), 2), {}, false});
    v.push_back({NumberItem(90, y, 7, "7", -1), QString(), true});
  }
  // The text is not what the format gives: the item keeps both.
  v.push_back({NumberItem(10, 60, 25.5, "25.5 EUR", 0), "0.0", true});
  // A number pushed without its format, and one that is zero but negative.
  v.push_back({NumberItem(10, 65, 3.25, "3.25", 0), {}, false});
  v.push_back({NumberItem(10, 70, -0.0, "-0", 0), "0", true});
  DrawItem line;
  line.kind = ItemKind::Line;
  line.x = 10;
  line.y = 80;
  line.w = 190;
  v.push_back({line, {}, false});
  DrawItem pie;
  pie.kind = ItemKind::Pie;
  pie.x = 50;
  pie.y = 80;  // same y as the line: one run with different shapes
  pie.w = pie.h = 30;
  pie.startAngle = 90;
  pie.spanAngle = -45.5f;
  pie.style = 3;
  v.push_back({pie, {}, false});
  DrawItem picture;
  picture.kind = ItemKind::Picture;
  picture.picture = 2;
  picture.x = std::numeric_limits<float>::quiet_NaN();
  picture.y = 120;
  v.push_back({picture, {}, false});
  return v;
}

void Push(PageItems& items, const Pushed& p) {
  if (p.withFormat) items.push_back(p.item, p.numberFormat);
  else items.push_back(p.item);
}

// Equal as stored: NaN positions compare by their bits.
void ExpectSame(const DrawItem& got, const DrawItem& want, const std::string& where) {
  EXPECT_EQ(got.kind, want.kind) << where;
  EXPECT_EQ(got.hasNumber, want.hasNumber) << where;
  EXPECT_EQ(got.style, want.style) << where;
  EXPECT_EQ(got.format, want.format) << where;
  EXPECT_EQ(got.picture, want.picture) << where;
  for (auto [g, w] : {std::pair{got.x, want.x}, {got.y, want.y}, {got.w, want.w}, {got.h, want.h},
                      {got.startAngle, want.startAngle}, {got.spanAngle, want.spanAngle}})
    EXPECT_EQ(std::bit_cast<uint32_t>(g), std::bit_cast<uint32_t>(w)) << where;
  EXPECT_EQ(std::bit_cast<uint64_t>(got.number), std::bit_cast<uint64_t>(want.number)) << where;
  EXPECT_EQ(got.text, want.text) << where;
  EXPECT_EQ(got.text.isNull(), want.text.isNull()) << where;
}

void ExpectItems(const PageItems& items, const std::vector<DrawItem>& want) {
  ASSERT_EQ(items.size(), want.size());
  size_t i = 0;
  for (const DrawItem& it : items) {  // iteration
    ExpectSame(it, want[i], "item " + std::to_string(i) + " iterated");
    ++i;
  }
  for (i = 0; i < want.size(); ++i) ExpectSame(items[i], want[i], "item " + std::to_string(i));
}

std::vector<DrawItem> Plain(const std::vector<Pushed>& pushed) {
  std::vector<DrawItem> out;
  for (const Pushed& p : pushed) out.push_back(p.item);
  return out;
}

TEST(PageItems, EveryItemReadsBackAsPushed) {
  const std::vector<Pushed> sample = Sample();
  PageItems items;
  for (const Pushed& p : sample) Push(items, p);
  ExpectItems(items, Plain(sample));
  // Pages sharing one pool read their own items.
  const std::shared_ptr<ItemPool> pool = NewItemPool();
  PageItems a(pool), b(pool);
  for (const Pushed& p : sample) Push(a, p);
  for (auto it = sample.rbegin(); it != sample.rend(); ++it) Push(b, *it);
  ExpectItems(a, Plain(sample));
  std::vector<DrawItem> reversed = Plain(sample);
  std::reverse(reversed.begin(), reversed.end());
  ExpectItems(b, reversed);
}

TEST(PageItems, TruncatingKeepsEachPrefix) {
  const std::vector<Pushed> sample = Sample();
  for (size_t n = 0; n <= sample.size(); ++n) {
    PageItems items;
    for (const Pushed& p : sample) Push(items, p);
    items.resize(n);
    const std::vector<DrawItem> all = Plain(sample);
    ExpectItems(items, std::vector<DrawItem>(all.begin(), all.begin() + static_cast<ptrdiff_t>(n)));
    // Items pushed after the cut follow the prefix, also at the y of the cut run.
    DrawItem more = TextItem(150, n > 0 ? all[n - 1].y : 5.f, "after");
    items.push_back(more);
    std::vector<DrawItem> want(all.begin(), all.begin() + static_cast<ptrdiff_t>(n));
    want.push_back(more);
    ExpectItems(items, want);
  }
}

TEST(PageItems, MovingATailLowersItOntoTheOtherPage) {
  const std::vector<Pushed> sample = Sample();
  const std::vector<DrawItem> all = Plain(sample);
  const std::shared_ptr<ItemPool> shared = NewItemPool();
  struct Case {
    const char* name;
    bool samePool;
    size_t from;
  };
  for (const Case& c : {Case{"same pool, mid run", true, 5}, Case{"same pool, all", true, 0},
                        Case{"other pool", false, 9}, Case{"same pool, none", true, all.size()}}) {
    PageItems source(shared), dest(c.samePool ? shared : NewItemPool());
    for (const Pushed& p : sample) Push(source, p);
    dest.push_back(TextItem(0, 10, "header"));
    source.MoveTailTo(c.from, dest, 12.5f);
    ExpectItems(source, std::vector<DrawItem>(all.begin(), all.begin() + static_cast<ptrdiff_t>(c.from)));
    std::vector<DrawItem> want = {TextItem(0, 10, "header")};
    for (size_t i = c.from; i < all.size(); ++i) {
      DrawItem it = all[i];
      it.y += 12.5f;
      want.push_back(it);
    }
    SCOPED_TRACE(c.name);
    ExpectItems(dest, want);
  }
}

TEST(PageItems, SetReplacesOneItem) {
  const std::vector<Pushed> sample = Sample();
  PageItems items;
  for (const Pushed& p : sample) Push(items, p);
  std::vector<DrawItem> want = Plain(sample);
  DrawItem changed = want[5];
  changed.style = 7;
  changed.y = 99;
  items.Set(5, changed);
  want[5] = changed;
  ExpectItems(items, want);
  // Equality compares the built items (leaving out the picture, whose NaN equals nothing).
  PageItems a, b;
  for (size_t i = 0; i + 1 < want.size(); ++i) {
    a.push_back(want[i]);
    b.push_back(want[i]);
  }
  EXPECT_TRUE(a == b);
  b.Set(0, changed);
  EXPECT_FALSE(a == b);
}

// A number pushed as already formatted is kept as one checked against its format would be; the
// preparer pushes so what FormatValue made of a Number, so the two must format alike.
TEST(PageItems, FormattedNumbersAsCheckedOnes) {
  const struct {
    double number;
    const char* format;
  } cases[] = {
      {1234.5, "#,##0.00"}, {-1234.567, "#,##0.00"}, {0.125, "0.00"},  {-0.001, "0.00"},
      {-0.0, "0"},          {2.5, "0"},               {1e15, "#,##0"}, {0, "0.00;(0.00);-"},
      {-3, "0.00;(0.00)"},  {7, ""},                  {0.1 + 0.2, ""}, {-2.5e-7, ""},
      {12, "0 pcs"},        {99.995, "#,##0.00"},     {1e300, "0.0"},  {-1e-300, "#,##0.00"},
  };
  const std::shared_ptr<ItemPool> pool = NewItemPool();
  PageItems formatted(pool), checked(pool), apart;
  std::vector<DrawItem> want;
  float y = 10;
  for (const auto& c : cases) {
    const QString format = QString::fromLatin1(c.format);
    const QString text = NumberFormat(format).Format(c.number);
    EXPECT_EQ(FormatValue(Value::Number(c.number), format), text) << c.number << " by \"" << c.format << '"';
    const DrawItem it = NumberItem(40, y += 5, c.number, text, 1);
    formatted.push_formatted(it, format);
    checked.push_back(it, format);
    apart.push_formatted(it, format);
    want.push_back(it);
  }
  ExpectItems(formatted, want);
  ExpectItems(apart, want);
  EXPECT_TRUE(formatted == checked);
}

// Texts are found again by where their characters are only while that cannot mislead: a text
// changed in place, characters the text does not own, and texts freed and made anew each read
// back as they were when pushed.
TEST(PageItems, ReusedTextBuffersReadBackAsPushed) {
  PageItems items;
  std::vector<DrawItem> want;
  auto push = [&](const QString& text, const QString& reads) {
    DrawItem it = TextItem(10, 5.f * static_cast<float>(want.size()), text);
    items.push_back(it);
    it.text = reads;
    want.push_back(it);
  };
  QString edited = QString::fromLatin1("Alpha");
  push(edited, "Alpha");
  edited[0] = u'B';
  push(edited, "Blpha");
  edited.resize(3);
  push(edited, "Blp");
  // The pool already holds "raw": the unowned copy is not kept, its buffer then changes.
  push(QString::fromLatin1("raw"), "raw");
  QChar raw[] = {u'r', u'a', u'w'};
  push(QString::fromRawData(raw, 3), "raw");
  raw[0] = u'p';
  push(QString::fromRawData(raw, 3), "paw");
  // Texts made, pushed and freed in turn: a second round finds the first round's texts.
  for (int i = 0; i < 600; ++i) push(QString::number(i % 300) + u'x', QString::number(i % 300) + u'x');
  push(edited, "Blp");
  ExpectItems(items, want);
}

// The prepared texts are the report's own: emptying and freeing the datasets after preparing
// changes none of them, and the export still reads them.
TEST(PageItems, PreparedTextsOutliveTheirDatasets) {
  Report report;
  {
    auto d = std::make_unique<SalesData>();
    d->Branch(1, 10, "North", 100);
    d->Branch(1, 20, "South", 50);
    d->Check(10, 1, 60);
    d->Check(20, 3, 50);
    d->Check(10, 2, 40);
    ReportTemplate t;
    PageTemplate page;
    page.bands.push_back(MakeBand(BandKind::MasterData, "MasterData1", 6,
                                  {Text("M", 0, 0, 60, 6, "[Data.BranchName]"),
                                   Text("T", 60, 0, 30, 6, "[Data.Total]")},
                                  "Data"));
    page.bands.push_back(MakeBand(BandKind::DetailData, "DetailData1", 5,
                                  {Text("D", 10, 0, 40, 5, "Check [SubData.BillNo]"),
                                   Text("A", 60, 0, 30, 5, "[SubData.OrdTotal]")},
                                  "SubData"));
    t.pages.push_back(page);
    report.SetTemplate(t);
    report.SetDataSource(&d->data);
    report.SetDataSource(&d->sub);
    report.SetDetailLink("SubData", {"BranchID"}, {"BranchID"});
    report.Prepare();
    d->data.Clear();
    d->sub.Clear();
    d->data.AddRow({9, 99, "Changed", 1.0});
  }
  report.ClearDataSources();
  ASSERT_EQ(report.prepared().pages.size(), 1u);
  EXPECT_EQ(PageTexts(report.prepared().pages[0]),
            QStringList({"North", "100.00", "Check 1", "60.00", "Check 2", "40.00", "South", "50.00",
                         "Check 3", "50.00"}));
  const DrawItem total = report.prepared().pages[0].items[1];
  EXPECT_TRUE(total.hasNumber);
  EXPECT_EQ(total.number, 100);
}

}  // namespace
}  // namespace orv::reporting::test
