#include "reporting/cell_grid.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace orv::reporting {

namespace {

bool Exported(const PreparedReport& r, const DrawItem& it) {
  if (it.kind != ItemKind::Text) return false;
  const TextStyle& s = r.styles[it.style];
  return !it.text.isEmpty() || s.fill.isValid() || s.frame.any();
}

// Sorted edges with neighbours closer than `minGap` merged into the first. `v` is sorted.
std::vector<double> Edges(const std::vector<double>& v, double minGap) {
  std::vector<double> out;
  for (double x : v)
    if (out.empty() || x - out.back() >= minGap) out.push_back(x);
  return out;
}

int Nearest(const std::vector<double>& edges, double x) {
  auto it = std::lower_bound(edges.begin(), edges.end(), x);
  if (it == edges.end()) return static_cast<int>(edges.size()) - 1;
  if (it != edges.begin() && x - *(it - 1) < *it - x) --it;
  return static_cast<int>(it - edges.begin());
}

// To a tenth of a millimetre, in the items' own float arithmetic: edges rounded otherwise can
// fall on the other side of a merge and move a row or column.
float Round1(float v) { return std::round(v * 10) / 10; }

}  // namespace

GridLayout::GridLayout(const PreparedReport& r, int maxRows, int maxCols) : r_(r), maxRows_(maxRows) {
  // Columns are shared by all pages so that a report's columns line up down the sheet. Equal
  // edges merge anyway, so each distinct edge is kept once.
  std::set<double> distinct;
  for (const PreparedPage& p : r.pages)
    for (const DrawItem& it : p.items)
      if (Exported(r, it)) {
        distinct.insert(Round1(it.x));
        distinct.insert(Round1(it.x + it.w));
      }
  const std::vector<double> xs(distinct.begin(), distinct.end());
  for (double gap = 1.0;; gap *= 1.5) {
    cols_ = Edges(xs, gap);
    if (static_cast<int>(cols_.size()) <= maxCols + 1) break;
  }
  if (cols_.size() == 1) cols_.push_back(cols_[0] + 10);  // only zero-width texts
  for (size_t c = 0; c + 1 < cols_.size(); ++c) colWidths_.push_back(cols_[c + 1] - cols_[c]);
}

const GridPage& GridLayout::NextPage() {
  if (next_ >= r_.pages.size()) {
    next_ = 0;
    sheetRows_ = 0;
    anySheet_ = false;
  }
  const size_t pageIndex = next_++;
  const PreparedPage& page = r_.pages[pageIndex];
  ys_.clear();
  texts_.clear();
  for (size_t i = 0; i < page.items.size(); ++i)
    if (const DrawItem it = page.items[i]; Exported(r_, it)) {
      texts_.push_back({static_cast<int>(i), it.x, it.y, it.w, it.h, it.style,
                        it.hasNumber ? it.format : static_cast<short>(-1)});
      ys_.push_back(Round1(it.y));
      ys_.push_back(Round1(it.y + it.h));
    }
  std::sort(ys_.begin(), ys_.end());
  std::vector<double> rows = Edges(ys_, 1.0);
  if (rows.size() == 1) rows.push_back(rows[0] + 5);  // only zero-height texts
  const int rowCount = std::max(0, static_cast<int>(rows.size()) - 1);

  page_.startsSheet = !anySheet_ || sheetRows_ + rowCount > maxRows_;
  if (page_.startsSheet) sheetRows_ = 0;
  anySheet_ = true;
  const int base = sheetRows_;
  page_.firstRow = base;
  page_.rowHeights.clear();
  page_.cells.clear();
  for (int i = 0; i < rowCount; ++i) page_.rowHeights.push_back(rows[i + 1] - rows[i]);
  sheetRows_ += rowCount;
  if (rowCount == 0) return page_;

  auto key = [](int row, int col) { return (static_cast<uint64_t>(row) << 16) | static_cast<uint64_t>(col); };
  // Anchors first: a text's merged area stops short of the cell where another text starts,
  // so texts that overlap a little (a text taller than its band) keep their own rows. A page's
  // cells stay within its own rows, so what earlier pages took never matters.
  anchors_.clear();
  taken_.clear();
  anchored_.clear();
  for (const PageText& it : texts_) {
    GridCell c;
    c.page = static_cast<int>(pageIndex);
    c.item = it.index;
    c.style = it.style;
    c.format = it.format;
    c.col = std::min(Nearest(cols_, it.x), static_cast<int>(cols_.size()) - 2);
    c.row = std::min(Nearest(rows, it.y), rowCount - 1) + base;
    const int colEnd = std::max(c.col + 1, Nearest(cols_, it.x + it.w));
    const int rowEnd = std::max(c.row + 1, std::min(Nearest(rows, it.y + it.h), rowCount) + base);
    c.colSpan = colEnd - c.col;
    c.rowSpan = rowEnd - c.row;
    if (!anchors_.insert(key(c.row, c.col)).second) continue;  // same cell: the first text wins
    anchored_.push_back(c);
  }
  for (GridCell c : anchored_) {
    int cs = 1;
    while (cs < c.colSpan && !anchors_.count(key(c.row, c.col + cs))) ++cs;
    int rs = 1;
    for (bool ok = true; rs < c.rowSpan && ok; rs += ok) {
      for (int cc = c.col; cc < c.col + cs && ok; ++cc) ok = !anchors_.count(key(c.row + rs, cc));
    }
    c.colSpan = cs;
    c.rowSpan = rs;
    bool free = true;
    for (int rr = c.row; rr < c.row + c.rowSpan && free; ++rr)
      for (int cc = c.col; cc < c.col + c.colSpan && free; ++cc)
        free = (rr == c.row && cc == c.col) || !taken_.count(key(rr, cc));
    if (taken_.count(key(c.row, c.col))) continue;
    if (!free) c.rowSpan = c.colSpan = 1;
    for (int rr = c.row; rr < c.row + c.rowSpan; ++rr)
      for (int cc = c.col; cc < c.col + c.colSpan; ++cc) taken_.insert(key(rr, cc));
    page_.cells.push_back(c);
  }
  std::sort(page_.cells.begin(), page_.cells.end(),
            [](const GridCell& a, const GridCell& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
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
