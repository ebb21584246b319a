#pragma once
// Maps prepared pages onto a spreadsheet grid an analyst can sort and add up: one sheet row per
// printed line (texts sharing a top edge), one column per printed field (the left edges of the
// rows with the most fields, edges closer than a couple of millimetres taken as one); other
// texts go to the column they start in. Filled rectangles behind texts (a band's colour) become
// the cells' fill. Shared by the ".xls" and the XML spreadsheet exports.
#include <cstdint>
#include <vector>

#include <QColor>
#include <QString>

#include "reporting/prepared_report.h"

namespace orv::reporting {

struct GridCell {
  int row = 0, col = 0;
  int rowSpan = 1, colSpan = 1;
  int page = 0;
  int item = -1;      // the cell's text: r.pages[page].items[item]; -1: a blank cell of a fill
  short style = -1;   // the text's style, -1 for a blank cell
  short format = -1;  // its number format when it shows a number, else -1
  QRgb fill = 0;      // the fill drawn behind it (opaque), 0: none
};

// The text of a cell, built from its page. REQUIRES c.item >= 0.
inline DrawItem CellItem(const PreparedReport& r, const GridCell& c) {
  return r.pages[static_cast<size_t>(c.page)].items[static_cast<size_t>(c.item)];
}

// How a cell looks: its text's style with the fill behind it, and a dark text colour where a
// light one would stand on no fill (white headings meant for a coloured band).
TextStyle CellStyle(const PreparedReport& r, const GridCell& c);

// What a cell holds.
struct CellValue {
  enum class Kind { Blank, Text, Number, Date } kind = Kind::Blank;
  double number = 0;  // Number: the figure as printed (rounded to its printed decimals); Date: day serial
  QString text;       // Text
  bool whole = false; // Number printed without the decimals its format allows ("#,##0.##" as "61")
};
CellValue ValueOf(const PreparedReport& r, const GridCell& c);

// What a report format says about the cells it formats, worked out once for an export.
struct FormatKind {
  bool date = false;           // IsDateFormat
  bool dropsDecimals = false;  // SpreadsheetFormat(format, true) differs from the format as it stands
};
// The kinds of r.formats, in their order.
std::vector<FormatKind> FormatKinds(const PreparedReport& r);
// ValueOf with the formats' kinds known (`kinds` is FormatKinds(r)): a long report's cells
// do not rebuild their format's spreadsheet forms one by one.
CellValue ValueOf(const PreparedReport& r, const GridCell& c, const std::vector<FormatKind>& kinds);
// ValueOf of a cell whose text is built already: `item` is its text (null for a blank cell).
CellValue ValueOf(const GridCell& c, const DrawItem* item, const std::vector<FormatKind>& kinds);

// Whether a display format formats dates ("dd/mm/yyyy") rather than numbers ("#,##0.00").
bool IsDateFormat(const QString& format);
// A date display format as spreadsheets write it ("hh:nn" is "hh:mm", quotes are double).
QString SpreadsheetDateFormat(const QString& format);
// A display format as spreadsheets write it: dates as above, numbers with literal text in
// double quotes; `whole` leaves out the decimals ("#,##0.##" for a whole figure is "#,##0",
// where a spreadsheet would show "61.").
QString SpreadsheetFormat(const QString& format, bool whole = false);
// `x` as the text shows it: rounded to the decimals after the last number in `text` (unchanged
// when the text shows no plain decimal number).
double AsPrinted(double x, const QString& text);

// The name of sheet `index` (0-based) of a workbook named `base` (a report's title or file
// name): without the characters sheet names may not hold, within their 31 characters, the
// second and later sheets numbered.
QString SheetName(const QString& base, int index);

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
// columns. The report must outlive the layout and stay unchanged while it is used.
class GridLayout {
 public:
  // Reads every page once for the columns.
  explicit GridLayout(const PreparedReport& r, int maxRows = 65536, int maxCols = 256);

  const std::vector<double>& colWidths() const { return colWidths_; }
  size_t pageCount() const { return r_.pages.size(); }
  // Lays out the next page; starts over at the first page when all were laid out. The result
  // is valid until the next call.
  const GridPage& NextPage();
  // The text of a cell of the page NextPage laid out last, as built for the layout (null for a
  // blank cell): an export reads it instead of building the item again. Valid until the next
  // NextPage. REQUIRES `c` among that page's cells.
  const DrawItem* ItemOf(const GridCell& c) const {
    return c.item < 0 ? nullptr : &items_[static_cast<size_t>(c.item)];
  }

 private:
  struct PageText {  // an exported text of the page being laid out
    int index;
    float x, y, w, h;
    short style, format;
  };
  struct Fill {  // a filled rectangle of the page
    float x, y, w, h;
    QRgb rgb;
  };

  // The exported texts of page `p` into texts_ (and its fills into fills_), by top edge; the
  // rows' top edges into rows_. Laying a page out, its texts are kept built in items_.
  void ReadPage(size_t p, bool layingOut);
  int ColumnOf(double x) const;
  bool OnEdge(double x) const;
  // The columns the page's texts are anchored in (colOf_), a text that starts inside a column
  // moved right past a label that runs into that column (see the definition).
  void AnchorTexts();

  const PreparedReport& r_;
  const int maxRows_;
  std::vector<double> cols_;       // column starts, mm
  std::vector<double> colWidths_;
  size_t next_ = 0;                // the page NextPage lays out
  int sheetRows_ = 0;              // rows of the current sheet so far
  bool anySheet_ = false;
  GridPage page_;
  // Scratch kept between pages so that laying out a page allocates nothing new.
  std::vector<PageText> texts_;
  std::vector<DrawItem> items_;    // by item index: the page's texts in texts_, built
  std::vector<Fill> fills_;
  std::vector<double> tops_;       // per text in texts_: its top edge
  std::vector<double> rows_;
  std::vector<int> rowOf_;         // per text in texts_
  std::vector<int> colOf_;         // per text in texts_
  std::vector<float> rights_;      // per text cell of page_: its right edge (rounded as texts_)
  std::vector<char> taken_;        // per place (row * columns + column) of the page: a text's anchor
  std::vector<char> covered_;      // per place of the page: a text's cell reaches it
};

// The grid of `r`, every sheet whole: one sheet, or more when the rows exceed `maxRows`.
std::vector<GridSheet> BuildGrid(const PreparedReport& r, int maxRows = 65536, int maxCols = 256);

}  // namespace orv::reporting
