#pragma once
// Maps prepared pages onto a spreadsheet grid: columns from the x edges of all texts, rows
// from the y edges page by page, each text a cell (merged over the columns and rows it
// covers). Shared by the ".xls" and the XML spreadsheet exports.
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

// The grid of `r`: one sheet, or more when the rows exceed `maxRows` (a sheet then ends at a
// page boundary); at most `maxCols` columns (edges closer than needed are merged).
std::vector<GridSheet> BuildGrid(const PreparedReport& r, int maxRows = 65536, int maxCols = 256);

}  // namespace orv::reporting
