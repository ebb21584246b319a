#include "reporting/cell_grid.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>

namespace orv::reporting {

namespace {

bool Exported(const PreparedReport& r, const DrawItem& it) {
  if (it.kind != ItemKind::Text) return false;
  const TextStyle& s = r.styles[it.style];
  return !it.text.isEmpty() || s.fill.isValid() || s.frame.any();
}

// Sorted edges with neighbours closer than `minGap` merged into the first.
std::vector<double> Edges(std::vector<double> v, double minGap) {
  std::sort(v.begin(), v.end());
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

}  // namespace

std::vector<GridSheet> BuildGrid(const PreparedReport& r, int maxRows, int maxCols) {
  // Columns are shared by all pages so that a report's columns line up down the sheet.
  std::vector<double> xs;
  for (const PreparedPage& p : r.pages)
    for (const DrawItem& it : p.items)
      if (Exported(r, it)) {
        xs.push_back(std::round(it.x * 10) / 10);
        xs.push_back(std::round((it.x + it.w) * 10) / 10);
      }
  std::vector<double> cols;
  for (double gap = 1.0;; gap *= 1.5) {
    cols = Edges(xs, gap);
    if (static_cast<int>(cols.size()) <= maxCols + 1) break;
  }
  if (cols.size() == 1) cols.push_back(cols[0] + 10);  // only zero-width texts

  std::vector<GridSheet> sheets;
  std::unordered_set<uint64_t> taken;
  std::vector<double> ys;
  struct PageText {  // an exported text of the page being laid out
    int index;
    float x, y, w, h;
    short style, format;
  };
  std::vector<PageText> pageItems;
  std::unordered_set<uint64_t> anchors;
  std::vector<GridCell> cellsOfPage;
  for (size_t pageIndex = 0; pageIndex < r.pages.size(); ++pageIndex) {
    const PreparedPage& page = r.pages[pageIndex];
    ys.clear();
    pageItems.clear();
    for (size_t i = 0; i < page.items.size(); ++i)
      if (const DrawItem it = page.items[i]; Exported(r, it)) {
        pageItems.push_back({static_cast<int>(i), it.x, it.y, it.w, it.h, it.style,
                             it.hasNumber ? it.format : static_cast<short>(-1)});
        ys.push_back(std::round(it.y * 10) / 10);
        ys.push_back(std::round((it.y + it.h) * 10) / 10);
      }
    std::vector<double> rows = Edges(ys, 1.0);
    if (rows.size() == 1) rows.push_back(rows[0] + 5);  // only zero-height texts
    const int rowCount = std::max(0, static_cast<int>(rows.size()) - 1);
    if (sheets.empty() || static_cast<int>(sheets.back().rowHeights.size()) + rowCount > maxRows) {
      sheets.emplace_back();
      sheets.back().firstPage = &page;
      for (size_t c = 0; c + 1 < cols.size(); ++c) sheets.back().colWidths.push_back(cols[c + 1] - cols[c]);
      taken.clear();
    }
    GridSheet& sheet = sheets.back();
    const int base = static_cast<int>(sheet.rowHeights.size());
    if (base > 0) sheet.pageBreaks.push_back(base);
    for (int i = 0; i < rowCount; ++i) sheet.rowHeights.push_back(rows[i + 1] - rows[i]);
    if (rowCount == 0) continue;
    const size_t firstCell = sheet.cells.size();
    auto key = [](int row, int col) { return (static_cast<uint64_t>(row) << 16) | static_cast<uint64_t>(col); };
    // Anchors first: a text's merged area stops short of the cell where another text starts,
    // so texts that overlap a little (a text taller than its band) keep their own rows.
    anchors.clear();
    cellsOfPage.clear();
    for (const PageText& it : pageItems) {
      GridCell c;
      c.page = static_cast<int>(pageIndex);
      c.item = it.index;
      c.style = it.style;
      c.format = it.format;
      c.col = std::min(Nearest(cols, it.x), static_cast<int>(cols.size()) - 2);
      c.row = std::min(Nearest(rows, it.y), rowCount - 1) + base;
      const int colEnd = std::max(c.col + 1, Nearest(cols, it.x + it.w));
      const int rowEnd = std::max(c.row + 1, std::min(Nearest(rows, it.y + it.h), rowCount) + base);
      c.colSpan = colEnd - c.col;
      c.rowSpan = rowEnd - c.row;
      if (!anchors.insert(key(c.row, c.col)).second) continue;  // same cell: the first text wins
      cellsOfPage.push_back(c);
    }
    for (GridCell c : cellsOfPage) {
      int cs = 1;
      while (cs < c.colSpan && !anchors.count(key(c.row, c.col + cs))) ++cs;
      int rs = 1;
      for (bool ok = true; rs < c.rowSpan && ok; rs += ok) {
        for (int cc = c.col; cc < c.col + cs && ok; ++cc) ok = !anchors.count(key(c.row + rs, cc));
      }
      c.colSpan = cs;
      c.rowSpan = rs;
      bool free = true;
      for (int rr = c.row; rr < c.row + c.rowSpan && free; ++rr)
        for (int cc = c.col; cc < c.col + c.colSpan && free; ++cc)
          free = (rr == c.row && cc == c.col) || !taken.count(key(rr, cc));
      if (taken.count(key(c.row, c.col))) continue;
      if (!free) c.rowSpan = c.colSpan = 1;
      for (int rr = c.row; rr < c.row + c.rowSpan; ++rr)
        for (int cc = c.col; cc < c.col + c.colSpan; ++cc) taken.insert(key(rr, cc));
      sheet.cells.push_back(c);
    }
    std::sort(sheet.cells.begin() + static_cast<std::ptrdiff_t>(firstCell), sheet.cells.end(),
              [](const GridCell& a, const GridCell& b) { return a.row != b.row ? a.row < b.row : a.col < b.col; });
  }
  if (sheets.empty()) sheets.emplace_back();
  return sheets;
}

}  // namespace orv::reporting
