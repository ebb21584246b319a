#pragma once
// Windows that open showing their contents: grid columns at least as wide as their captions,
// grids at least as wide as their columns, and an MDI child sized to its contents inside the
// workspace.
class QHeaderView;
class QMdiArea;
class QMdiSubWindow;
class QTableView;
class QTreeView;
class QWidget;

namespace orv::framework {

// Widens each shown column of the grid to its caption's size hint and keeps the grid at least
// as wide as all its shown columns need (with the row header, the frame and a vertical scroll
// bar), so the window's size hint shows every column whole. Stretched columns share the width
// equally: each counts with the widest stretched caption. Call it once the grid has its model.
void ShowColumnsWhole(QTableView& grid);
void ShowColumnsWhole(QTreeView& grid);

// Adds `window` to `area` as a sub-window and shows it at the window's own size (at least its
// size hint), no larger than the workspace, moved so that it lies inside the workspace.
QMdiSubWindow* ShowInWorkspace(QMdiArea& area, QWidget* window);

}  // namespace orv::framework
