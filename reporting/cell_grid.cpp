#include "reporting/cell_grid.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <map>

namespace orv::reporting {

namespace {

// Texts whose tops are closer than this stand on one line (one band row).
constexpr double kSameLineMm = 1.0;
// Left edges closer than this are one column: fields a designer placed by eye.
constexpr double kSameColumnMm = 2.0;
// A filled rectangle counts for a line whose top lies this little above it.
constexpr float kFillSlackMm = 0.5;
// The last column is as wide as its widest text, at least this.
constexpr double kMinLastColumnMm = 10;
// A text colour this light (0-255 luminance) cannot be read on the sheet's white.
constexpr int kLightText = 200;
// Characters a sheet name may not hold, and its length.
constexpr QStringView kNotInSheetName = u"[]:*?/\\";
constexpr int kSheetNameLength = 31;

bool IsFill(const PreparedReport& r, const DrawItem& it) {
  if (it.kind != ItemKind::Rect && !(it.kind == ItemKind::Text && it.text.isEmpty())) return false;
  const TextStyle& s = r.styles[it.style];
  return s.fill.isValid() && !s.chartPart && !s.repeatedHeading;
}

bool IsCellText(const PreparedReport& r, const DrawItem& it) {
  const TextStyle& s = r.styles[it.style];
  return it.kind == ItemKind::Text && !it.text.isEmpty() && !s.chartPart && !s.repeatedHeading;
}

// Sorted values with neighbours closer than `minGap` merged into the first. `v` is sorted.
std::vector<double> Edges(const std::vector<double>& v, double minGap) {
  std::vector<double> out;
  for (double x : v)
    if (out.empty() || x - out.back() >= minGap) out.push_back(x);
  return out;
}

// To a tenth of a millimetre, in the items' own float arithmetic: edges rounded otherwise can
// fall on the other side of a merge and move a row or column.
float Round1(float v) { return std::round(v * 10) / 10; }

// The left edges and widths of one line's texts, by left edge: a line's shape.
using LineShape = std::vector<std::pair<float, float>>;

}  // namespace

TextStyle CellStyle(const PreparedReport& r, const GridCell& c) {
  TextStyle s = c.style >= 0 ? r.styles[static_cast<size_t>(c.style)] : TextStyle{};
  if (!s.fill.isValid() && c.fill) s.fill = QColor::fromRgb(c.fill);
  if (!s.fill.isValid() && qGray(s.color.rgb()) > kLightText) s.color = QColor(Qt::black);
  return s;
}

namespace {

// The decimals of the last number in `text`; -1 when it shows none or not as plain decimals.
int PrintedDecimals(const QString& text) {
  for (QChar c : text)
    if (c == u'e' || c == u'E') return -1;
  qsizetype i = text.size() - 1;
  while (i >= 0 && !text[i].isDigit()) --i;
  if (i < 0) return -1;
  const qsizetype last = i;
  while (i >= 0 && text[i].isDigit()) --i;
  return i >= 0 && text[i] == u'.' ? static_cast<int>(last - i) : 0;
}

// 10^22 is the largest power of ten a double holds exactly; figures of up to 2^52 steps of a
// decimal place are finer in a double than the step, so the decimal nearest to one is unique.
constexpr int kMaxExactPowerOfTen = 22;
constexpr double kExactSteps = 4503599627370496.0;  // 2^52
// Room for a finite double printed with its decimals: 309 digits before the point, at most
// this many after it. More decimals go the way of a text.
constexpr int kMaxFixedDecimals = 64;
constexpr size_t kFixedRoom = 1 + 309 + 1 + kMaxFixedDecimals;

// Calls `f(c, quoted)` for each character of a display format, quotes included.
template <typename F>
void ForEachFormatChar(const QString& format, F f) {
  QChar quote;
  for (QChar c : format) {
    const bool quoted = !quote.isNull() || c == u'\'' || c == u'"';
    if (!quote.isNull()) {
      if (c == quote) quote = QChar();
    } else if (c == u'\'' || c == u'"') {
      quote = c;
    }
    f(c, quoted);
  }
}

// Whether `x` lies exactly halfway between two figures of `decimals` decimals: its lowest set
// bit is worth 2^-(decimals + 1) (x * 10^decimals is then an odd number of halves, as 5^n is
// odd). Such a figure is rounded away from zero by a QString's number, to even by to_chars.
bool HalfwayAt(double x, int decimals) {
  constexpr int kFractionBits = 52, kExponentBias = 1075, kSmallestExponent = -1074;
  const uint64_t bits = std::bit_cast<uint64_t>(x);
  const int biased = static_cast<int>((bits >> kFractionBits) & 0x7FF);
  uint64_t mantissa = bits & ((uint64_t{1} << kFractionBits) - 1);
  if (biased != 0) mantissa |= uint64_t{1} << kFractionBits;
  if (mantissa == 0) return false;
  const int lowest = (biased == 0 ? kSmallestExponent : biased - kExponentBias) + std::countr_zero(mantissa);
  return lowest == -(decimals + 1);
}

// AsPrinted with the text's decimals known (PrintedDecimals: -1 for none).
double AsPrintedTo(double x, int decimals) {
  if (!std::isfinite(x) || decimals < 0) return x;
  // Most figures already are the double nearest to a number of that many decimals (read from
  // a table as printed): then printing and reading back gives `x` itself, and the text round
  // trip, most of a long sheet's time, is not needed. Exact as long as the scaled figure and
  // the power of ten are exact doubles and the figure's spacing is finer than a decimal step.
  if (decimals <= kMaxExactPowerOfTen && x != 0) {
    double scale = 1;  // exact: every power up to the limit is
    for (int i = 0; i < decimals; ++i) scale *= 10;
    const double scaled = std::round(x * scale);
    if (std::fabs(scaled) < kExactSteps && scaled / scale == x) return x;
  }
  // The figure printed to its decimals and read back. Both steps round correctly, as a
  // QString's number and toDouble do, without a text and the locale in between: a figure of a
  // computed share (a tax) is rarely at its decimals already. A figure halfway between two
  // is left to the text, whose rounding differs.
  if (x == 0) return 0;  // the text of -0 shows no sign
  if (decimals <= kMaxFixedDecimals && !HalfwayAt(x, decimals)) {
    char fixed[kFixedRoom];
    const auto printed = std::to_chars(fixed, fixed + sizeof fixed, x, std::chars_format::fixed, decimals);
    double back = 0;
    if (printed.ec == std::errc() && std::from_chars(fixed, printed.ptr, back).ec == std::errc()) return back;
  }
  return QString::number(x, 'f', decimals).toDouble();
}

}  // namespace

double AsPrinted(double x, const QString& text) { return AsPrintedTo(x, PrintedDecimals(text)); }

QString SpreadsheetFormat(const QString& format, bool whole) {
  if (IsDateFormat(format)) return SpreadsheetDateFormat(format);
  QString out;
  bool point = false;  // within the decimals of a section
  ForEachFormatChar(format, [&](QChar c, bool quoted) {
    if (quoted) {
      point = false;
      out += c == u'\'' ? QChar(u'"') : c;  // literal text is in double quotes in spreadsheets
      return;
    }
    if (c == u';') point = false;
    if (whole && c == u'.') {
      point = true;
      return;
    }
    if (point && (c == u'0' || c == u'#')) return;
    point = false;
    out += c;
  });
  return out;
}

bool IsDateFormat(const QString& format) {
  bool dateLetter = false, digit = false;
  ForEachFormatChar(format, [&](QChar c, bool quoted) {
    if (quoted) return;
    if (c == u'0' || c == u'#') digit = true;
    else if (QStringView(u"ymdhns").contains(c.toLower())) dateLetter = true;
  });
  return dateLetter && !digit;
}

QString SpreadsheetDateFormat(const QString& format) {
  QString out;
  const QString lower = format.toLower();
  for (qsizetype i = 0; i < format.size(); ++i) {
    const QChar c = format[i];
    if (c == u'\'' || c == u'"') {
      const qsizetype end = format.indexOf(c, i + 1);
      const qsizetype stop = end < 0 ? format.size() : end;
      out += u'"' + format.mid(i + 1, stop - i - 1) + u'"';
      i = stop;
    } else if (QStringView(lower).mid(i, 5) == u"am/pm") {
      out += QStringLiteral("AM/PM");
      i += 4;
    } else if (QStringView(lower).mid(i, 4) == u"ampm") {
      out += QStringLiteral("AM/PM");
      i += 3;
    } else if (c.toLower() == u'n') {
      out += u'm';  // minutes
    } else if (c.toLower() == u'z') {
      out += u'0';  // milliseconds
    } else {
      out += c;
    }
  }
  return out;
}

namespace {

FormatKind KindOf(const QString& format) {
  const bool date = IsDateFormat(format);
  return {date, !date && SpreadsheetFormat(format, true) != SpreadsheetFormat(format, false)};
}

}  // namespace

std::vector<FormatKind> FormatKinds(const PreparedReport& r) {
  std::vector<FormatKind> kinds;
  kinds.reserve(static_cast<size_t>(r.formats.size()));
  for (const QString& f : r.formats) kinds.push_back(KindOf(f));
  return kinds;
}

CellValue ValueOf(const PreparedReport& r, const GridCell& c, const std::vector<FormatKind>& kinds) {
  if (c.item < 0) return {};
  const DrawItem it = CellItem(r, c);
  return ValueOf(c, &it, kinds);
}

CellValue ValueOf(const GridCell& c, const DrawItem* item, const std::vector<FormatKind>& kinds) {
  CellValue v;
  if (!item) return v;
  const DrawItem& it = *item;
  if (it.hasNumber) {
    const FormatKind kind = c.format >= 0 ? kinds[static_cast<size_t>(c.format)] : FormatKind{};
    v.kind = kind.date ? CellValue::Kind::Date : CellValue::Kind::Number;
    // A cell holds the figure the page prints, so that sums in the sheet equal the report's.
    const int decimals = kind.date ? -1 : PrintedDecimals(it.text);
    v.number = kind.date ? it.number : AsPrintedTo(it.number, decimals);
    v.whole = kind.dropsDecimals && decimals == 0;
  } else if (!it.text.isEmpty()) {
    v.kind = CellValue::Kind::Text;
    v.text = it.text;
  }
  return v;
}

CellValue ValueOf(const PreparedReport& r, const GridCell& c) {
  std::vector<FormatKind> kinds(static_cast<size_t>(r.formats.size()));
  if (c.item >= 0 && c.format >= 0) kinds[static_cast<size_t>(c.format)] = KindOf(r.formats[c.format]);
  return ValueOf(r, c, kinds);
}

QString SheetName(const QString& base, int index) {
  QString name;
  for (QChar c : base) name += kNotInSheetName.contains(c) || c < u' ' ? u' ' : c;
  name = name.simplified();
  while (name.startsWith(u'\'')) name.remove(0, 1);
  while (name.endsWith(u'\'')) name.chop(1);
  if (name.trimmed().isEmpty()) name = QStringLiteral("Report");
  const QString suffix = index > 0 ? QStringLiteral(" (%1)").arg(index + 1) : QString();
  return name.left(kSheetNameLength - suffix.size()).trimmed() + suffix;
}

void GridLayout::ReadPage(size_t p, bool layingOut) {
  const PreparedPage& page = r_.pages[p];
  texts_.clear();
  fills_.clear();
  if (layingOut && items_.size() < page.items.size()) items_.resize(page.items.size());
  for (size_t i = 0; i < page.items.size(); ++i) {
    DrawItem it = page.items[i];
    if (layingOut && IsFill(r_, it))
      fills_.push_back({it.x, it.y, it.w, it.h, r_.styles[it.style].fill.rgb()});
    if (IsCellText(r_, it)) {
      texts_.push_back({static_cast<int>(i), Round1(it.x), Round1(it.y), Round1(it.w), it.h, it.style,
                        it.hasNumber ? it.format : static_cast<short>(-1)});
      // Building an item formats its number: the export takes the text built here.
      if (layingOut) items_[i] = std::move(it);
    }
  }
  // By line, then from the left; texts at one place keep their drawing order. A page's items
  // mostly come in that order already (a band's row after row, left to right).
  const auto before = [](const PageText& a, const PageText& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; };
  if (!std::is_sorted(texts_.begin(), texts_.end(), before)) std::stable_sort(texts_.begin(), texts_.end(), before);
  tops_.clear();
  for (const PageText& t : texts_) tops_.push_back(t.y);
  rows_ = Edges(tops_, kSameLineMm);
  rowOf_.clear();
  for (const PageText& t : texts_)
    rowOf_.push_back(static_cast<int>(std::upper_bound(rows_.begin(), rows_.end(), double(t.y)) - rows_.begin()) - 1);
}

int GridLayout::ColumnOf(double x) const {
  if (cols_.empty()) return 0;
  auto it = std::lower_bound(cols_.begin(), cols_.end(), x);
  int best = -1;
  double bestD = kSameColumnMm;
  for (auto c : {it - 1, it}) {
    if (c < cols_.begin() || c >= cols_.end()) continue;
    if (const double d = std::fabs(*c - x); d < bestD) {
      bestD = d;
      best = static_cast<int>(c - cols_.begin());
    }
  }
  if (best >= 0) return best;
  // Not a field's edge: the column the text starts in.
  return std::max(0, static_cast<int>(std::upper_bound(cols_.begin(), cols_.end(), x) - cols_.begin()) - 1);
}

bool GridLayout::OnEdge(double x) const {
  return std::any_of(cols_.begin(), cols_.end(), [x](double c) { return std::fabs(c - x) < kSameColumnMm; });
}

void GridLayout::AnchorTexts() {
  colOf_.clear();
  for (const PageText& t : texts_) colOf_.push_back(ColumnOf(t.x));
  // A label and its value side by side ("Zero checks:" and "No") on a line that is no record:
  // the value starts inside a field's column, which the label runs into. Left there, the value
  // takes that column and the label is cut to the narrow column before it; the value goes to
  // the next column its own box reaches instead, so the label is merged over the room it has on
  // the page. Texts at a field's edge keep their columns, and so do overlapping texts.
  const int cols = static_cast<int>(cols_.size());
  for (size_t first = 0; first < texts_.size();) {
    size_t end = first;
    while (end < texts_.size() && rowOf_[end] == rowOf_[first]) ++end;
    for (size_t i = first; i < end; ++i) {
      const PageText& t = texts_[i];
      const int col = colOf_[i];
      if (OnEdge(t.x) || col + 1 >= cols || cols_[static_cast<size_t>(col + 1)] >= t.x + t.w - kSameColumnMm) continue;
      const PageText* left = nullptr;  // the text before it on its line
      for (size_t j = first; j < end; ++j)
        if (texts_[j].x < t.x && (!left || texts_[j].x > left->x)) left = &texts_[j];
      if (!left) continue;
      const double leftEnd = left->x + left->w - kSameColumnMm;
      const bool runsIn = leftEnd > cols_[static_cast<size_t>(col)] && t.x >= leftEnd;
      const bool nextFree = std::none_of(colOf_.begin() + static_cast<long>(first), colOf_.begin() + static_cast<long>(end),
                                         [&](int c) { return c == col + 1; });
      if (runsIn && nextFree) colOf_[i] = col + 1;
    }
    first = end;
  }
}

GridLayout::GridLayout(const PreparedReport& r, int maxRows, int maxCols) : r_(r), maxRows_(maxRows) {
  // Columns are shared by all pages so that a report's fields line up down the sheet. Each
  // distinct line shape is looked at once.
  std::map<LineShape, int> shapes;
  double right = 0;
  LineShape line;
  for (size_t p = 0; p < r.pages.size(); ++p) {
    ReadPage(p, false);
    for (size_t i = 0; i < texts_.size(); ++i) {
      line.push_back({texts_[i].x, texts_[i].w});
      right = std::max(right, double(texts_[i].x + texts_[i].w));
      if (i + 1 == texts_.size() || rowOf_[i + 1] != rowOf_[i]) {
        std::sort(line.begin(), line.end());
        ++shapes[line];
        line.clear();
      }
    }
  }
  // The lines with the most fields (then the most frequent) set the columns: a record's fields.
  // A text of another line starting inside a field already placed is not a field of its own.
  std::vector<std::pair<const LineShape*, int>> order;
  for (const auto& [shape, count] : shapes) order.push_back({&shape, count});
  std::stable_sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
    return a.first->size() != b.first->size() ? a.first->size() > b.first->size() : a.second > b.second;
  });
  std::vector<std::pair<double, double>> fields;
  auto inside = [&](double x) {
    return std::any_of(fields.begin(), fields.end(), [&](const auto& f) {
      return x > f.first + kSameColumnMm && x < f.second - kSameColumnMm;
    });
  };
  for (const auto& [shape, count] : order)
    for (const auto& [x, w] : *shape) {
      if (OnEdge(x)) {
        fields.push_back({x, x + w});
      } else if (!inside(x)) {
        cols_.insert(std::upper_bound(cols_.begin(), cols_.end(), double(x)), x);
        fields.push_back({x, x + w});
      }
    }
  // Two texts of one line in one column would hide one of them: the later becomes a column.
  for (bool added = true; added;) {
    added = false;
    for (const auto& [shape, count] : order) {
      std::vector<int> used;
      for (const auto& [x, w] : *shape) {
        const int c = ColumnOf(x);
        if (std::find(used.begin(), used.end(), c) != used.end() && static_cast<int>(cols_.size()) < maxCols) {
          cols_.insert(std::upper_bound(cols_.begin(), cols_.end(), double(x)), x);
          added = true;
          break;
        }
        used.push_back(c);
      }
    }
  }
  if (static_cast<int>(cols_.size()) > maxCols) cols_.resize(static_cast<size_t>(maxCols));
  for (size_t c = 0; c < cols_.size(); ++c)
    colWidths_.push_back(c + 1 < cols_.size() ? cols_[c + 1] - cols_[c] : std::max(kMinLastColumnMm, right - cols_[c]));
}

const GridPage& GridLayout::NextPage() {
  if (next_ >= r_.pages.size()) {
    next_ = 0;
    sheetRows_ = 0;
    anySheet_ = false;
  }
  const size_t pageIndex = next_++;
  ReadPage(pageIndex, true);
  const int rowCount = static_cast<int>(rows_.size());

  page_.startsSheet = !anySheet_ || sheetRows_ + rowCount > maxRows_;
  if (page_.startsSheet) sheetRows_ = 0;
  anySheet_ = true;
  const int base = sheetRows_;
  page_.firstRow = base;
  page_.rowHeights.assign(static_cast<size_t>(rowCount), 0.0);
  page_.cells.clear();
  sheetRows_ += rowCount;
  if (rowCount == 0) return page_;

  const int cols = static_cast<int>(cols_.size());
  // A place of the page's grid: its row and column.
  auto place = [cols](int row, int col) { return static_cast<size_t>(row) * static_cast<size_t>(cols) + static_cast<size_t>(col); };
  // Anchors first; then each text is merged over the columns it covers up to the next text.
  taken_.assign(static_cast<size_t>(rowCount) * static_cast<size_t>(cols), 0);
  AnchorTexts();
  rights_.clear();
  for (size_t i = 0; i < texts_.size(); ++i) {
    const PageText& t = texts_[i];
    GridCell c;
    c.page = static_cast<int>(pageIndex);
    c.item = t.index;
    c.style = t.style;
    c.format = t.format;
    c.row = rowOf_[i];
    c.col = colOf_[i];
    double& height = page_.rowHeights[static_cast<size_t>(c.row)];
    height = std::max(height, double(t.h));
    if (taken_[place(c.row, c.col)]) continue;  // more columns than a sheet holds
    taken_[place(c.row, c.col)] = 1;
    page_.cells.push_back(c);
    rights_.push_back(t.x + t.w);
  }
  for (size_t i = 0; i < page_.cells.size(); ++i) {
    GridCell& c = page_.cells[i];
    const double end = rights_[i] - kSameColumnMm;
    while (c.col + c.colSpan < cols && cols_[static_cast<size_t>(c.col + c.colSpan)] < end &&
           !taken_[place(c.row, c.col + c.colSpan)])
      ++c.colSpan;
  }
  // The fill behind each place of the page's rows: the last filled rectangle drawn there.
  covered_.assign(static_cast<size_t>(rowCount) * static_cast<size_t>(cols), 0);
  for (const GridCell& c : page_.cells)
    for (int k = 0; k < c.colSpan; ++k) covered_[place(c.row, c.col + k)] = 1;
  auto fillAt = [&](int row, int col) -> QRgb {
    const double centre = cols_[static_cast<size_t>(col)] + colWidths_[static_cast<size_t>(col)] / 2;
    const double top = rows_[static_cast<size_t>(row)];
    for (auto f = fills_.rbegin(); f != fills_.rend(); ++f)
      if (top >= f->y - kFillSlackMm && top < f->y + f->h && centre >= f->x && centre <= f->x + f->w) return f->rgb;
    return 0;
  };
  const size_t texts = page_.cells.size();
  if (!fills_.empty()) {
    for (size_t i = 0; i < texts; ++i) page_.cells[i].fill = fillAt(page_.cells[i].row, page_.cells[i].col);
    for (int row = 0; row < rowCount; ++row)
      for (int col = 0; col < cols; ++col) {
        if (covered_[place(row, col)]) continue;
        if (const QRgb fill = fillAt(row, col)) {
          GridCell blank;
          blank.page = static_cast<int>(pageIndex);
          blank.row = row;
          blank.col = col;
          blank.fill = fill;
          page_.cells.push_back(blank);
        }
      }
  }
  for (GridCell& c : page_.cells) c.row += base;
  // No two cells share a place. The texts mostly come by place already (read by line, then
  // from the left) and the blanks after them do, row by row: the two runs are merged.
  const auto byPlace = [](const GridCell& a, const GridCell& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; };
  const auto blanks = page_.cells.begin() + static_cast<std::ptrdiff_t>(texts);
  if (!std::is_sorted(page_.cells.begin(), blanks, byPlace)) std::sort(page_.cells.begin(), blanks, byPlace);
  std::inplace_merge(page_.cells.begin(), blanks, page_.cells.end(), byPlace);
  return page_;
}

std::vector<GridSheet> BuildGrid(const PreparedReport& r, int maxRows, int maxCols) {
  GridLayout layout(r, maxRows, maxCols);
  std::vector<GridSheet> sheets;
  for (size_t i = 0; i < layout.pageCount(); ++i) {
    const GridPage& page = layout.NextPage();
    if (page.startsSheet) {
      sheets.emplace_back();
      sheets.back().firstPage = &r.pages[i];
      sheets.back().colWidths = layout.colWidths();
    }
    GridSheet& sheet = sheets.back();
    if (page.firstRow > 0) sheet.pageBreaks.push_back(page.firstRow);
    sheet.rowHeights.insert(sheet.rowHeights.end(), page.rowHeights.begin(), page.rowHeights.end());
    sheet.cells.insert(sheet.cells.end(), page.cells.begin(), page.cells.end());
  }
  if (sheets.empty()) sheets.emplace_back();
  return sheets;
}

}  // namespace orv::reporting
