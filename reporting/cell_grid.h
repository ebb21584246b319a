#pragma once
// Maps prepared pages onto a spreadsheet grid: columns from the x edges of all texts, rows
// from the y edges page by page, each text a cell (merged over the columns and rows it
// covers). Shared by the ".xls" and the XML spreadsheet exports.
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "reporting/prepared_report.h"

namespace orv::reporting {

struct GridCell {
  int row = 0, col = 0;
  int rowSpan = 1, colSpan = 1;
  int page = 0, item = 0;  // the cell's text: r.pages[page].items[item]
  short style = 0;         // the text's style
  short format = -1;       // its number format when it shows a number, else -1
};

// The text of a cell, built from its page.
inline DrawItem CellItem(const PreparedReport& r, const GridCell& c) {
  return r.pages[static_cast<size_t>(c.page)].items[static_cast<size_t>(c.item)];
}

struct GridSheet {
  std::vector<double> colWidths;   // mm
  std::vector<double> rowHeights;  // mm
  std::vector<GridCell> cells;     // by row, then column
  std::vector<int> pageBreaks;     // rows that start a new page (the first page's is left out)
  const PreparedPage* firstPage = nullptr;  // paper and margins for the sheet's page setup
};

// One page laid out on its sheet.
struct GridPage {
  bool startsSheet = false;        // the page opens a new sheet (the first page does)
  int firstRow = 0;                // its first row in the sheet
  std::vector<double> rowHeights;  // mm, its rows from firstRow on
  std::vector<GridCell> cells;     // by row, then column; rows count from the sheet's top
};

// Lays a report out page by page, so an export can write each page's cells and drop them: a
// sheet starts when its rows would pass `maxRows` (at a page boundary); at most `maxCols`
// columns (edges closer than needed are merged). The report must outlive the layout and stay
// unchanged while it is used.
class GridLayout {
 public:
  // Reads every page once for the columns.
  explicit GridLayout(const PreparedReport& r, int maxRows = 65536, int maxCols = 256);

  const std::vector<double>& colWidths() const { return colWidths_; }
  size_t pageCount() const { return r_.pages.size(); }
  // Lays out the next page; starts over at the first page when all were laid out. The result
  // is valid until the next call.
  const GridPage& NextPage();

 private:
  struct PageText {  // an exported text of the page being laid out
    int index;
    float x, y, w, h;
    short style, format;
  };

  const PreparedReport& r_;
  const int maxRows_;
  std::vector<double> cols_;       // column edges, mm
  std::vector<double> colWidths_;
  size_t next_ = 0;                // the page NextPage lays out
  int sheetRows_ = 0;              // rows of the current sheet so far
  bool anySheet_ = false;
  GridPage page_;
  // Scratch kept between pages so that laying out a page allocates nothing new.
  std::vector<PageText> texts_;
  std::vector<double> ys_;
  std::vector<GridCell> anchored_;
  std::unordered_set<uint64_t> anchors_, taken_;
};

// The grid of `r`, every sheet whole: one sheet, or more when the rows exceed `maxRows`.
std::vector<GridSheet> BuildGrid(const PreparedReport& r, int maxRows = 65536, int maxCols = 256);

}  // namespace orv::reporting
