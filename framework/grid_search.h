#pragma once
// The grid search of the list windows: LocateGridRecord over the rows a grid shows (its filter
// and sort applied), and the colour the search edit takes from its result.
#include <QColor>
#include <QPalette>
#include <QString>
#include <functional>
#include <vector>

namespace orv::framework {

// The display text of `row` (a position in the grid's order) in `column`.
using GridText = std::function<QString(int row, int column)>;

// LocateGridRecord over `rowCount` rows in the grid's order: the first row from `start` on
// (-1: from the first row) towards the last (`forward`) or the first whose text in one of
// `columns` contains `text` (case-sensitive); the start row itself never matches. With `wrap`
// and a start row, the rest of the list is searched when that finds nothing. Returns the row,
// or -1. An empty `text` or no columns never match.
int LocateGridRecord(int rowCount, const GridText& textAt, const std::vector<int>& columns, int start, const QString& text,
                     bool wrap, bool forward);

// The search edit's colour after a search: red (255, 128, 128) when nothing was found, else the
// window colour of `palette`.
QColor SearchResultColor(bool found, const QPalette& palette);

}  // namespace orv::framework
