/*
 * Finds the next grid row whose text in any chosen column contains the search text, walking in one
 * direction from a start row and optionally wrapping round to the other end.
 */
#include "framework/grid_search.h"

namespace orv::framework {

namespace {

bool Matches(const GridText& textAt, const std::vector<int>& columns, int row, const QString& text) {
  for (int column : columns)
    if (textAt(row, column).contains(text, Qt::CaseSensitive)) return true;
  return false;
}

// The first matching row of [from, to] walked by `step` (+1 or -1), skipping `start`.
int Walk(int from, int to, int step, const GridText& textAt, const std::vector<int>& columns, int start, const QString& text) {
  for (int row = from; step > 0 ? row <= to : row >= to; row += step)
    if (row != start && Matches(textAt, columns, row, text)) return row;
  return -1;
}

}  // namespace

int LocateGridRecord(int rowCount, const GridText& textAt, const std::vector<int>& columns, int start, const QString& text,
                     bool wrap, bool forward) {
  if (text.isEmpty() || columns.empty() || rowCount <= 0) return -1;
  // A start past the last row counts as no start row, so the search then covers every row.
  if (start >= rowCount) start = -1;
  const int first = start < 0 ? 0 : start;
  const int step = forward ? 1 : -1;
  const int found = Walk(first, forward ? rowCount - 1 : 0, step, textAt, columns, start, text);
  if (found >= 0 || !wrap || start < 0) return found;
  // With 5 rows and start 3, forward checks row 4 and then wraps to rows 0 to 2; backward checks
  // rows 2 to 0 and then row 4; row 3 is never tested.
  return forward ? Walk(0, start - 1, 1, textAt, columns, start, text) : Walk(rowCount - 1, start + 1, -1, textAt, columns, start, text);
}

QColor SearchResultColor(bool found, const QPalette& palette) {
  return found ? palette.color(QPalette::Base) : QColor(255, 128, 128);  // 8421631: 0x8080FF as blue-green-red
}

}  // namespace orv::framework
