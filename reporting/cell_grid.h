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
  const DrawItem* item = nullptr;
};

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
