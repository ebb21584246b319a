#include "framework/window_fit.h"

#include <QHeaderView>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <QTreeView>
#include <algorithm>

namespace orv::framework {

namespace {

// The width the shown sections of `header` take once each is at least its caption's width.
int WidenSections(QHeaderView& header) {
  int fixedWidth = 0, stretched = 0, widestStretched = 0;
  for (int i = 0; i < header.count(); ++i) {
    if (header.isSectionHidden(i)) continue;
    const int hint = header.sectionSizeHint(i);
    switch (header.sectionResizeMode(i)) {
      case QHeaderView::Stretch:
        ++stretched;
        widestStretched = std::max(widestStretched, hint);
        break;
      case QHeaderView::Interactive:
      case QHeaderView::Fixed:
        if (header.sectionSize(i) < hint) header.resizeSection(i, hint);
        fixedWidth += header.sectionSize(i);
        break;
      case QHeaderView::ResizeToContents:
        fixedWidth += std::max(header.sectionSize(i), hint);
        break;
    }
  }
  return fixedWidth + stretched * widestStretched;
}

void KeepWidth(QAbstractScrollArea& grid, int columnsWidth, int rowHeaderWidth) {
  const int scrollBar = grid.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &grid);
  const int width = columnsWidth + rowHeaderWidth + 2 * grid.frameWidth() + scrollBar;
  grid.setMinimumWidth(std::max(grid.minimumWidth(), width));
}

}  // namespace

void ShowColumnsWhole(QTableView& grid) {
  const QHeaderView* rows = grid.verticalHeader();
  KeepWidth(grid, WidenSections(*grid.horizontalHeader()), rows->isHidden() ? 0 : rows->sizeHint().width());
}

void ShowColumnsWhole(QTreeView& grid) { KeepWidth(grid, WidenSections(*grid.header()), 0); }

QMdiSubWindow* ShowInWorkspace(QMdiArea& area, QWidget* window) {
  // A window sized by its maker keeps that size unless its contents need more.
  const QSize own = window->testAttribute(Qt::WA_Resized) ? window->size() : QSize();
  const QSize contents = own.expandedTo(window->sizeHint()).expandedTo(window->minimumSizeHint());
  QMdiSubWindow* sub = area.addSubWindow(window);
  const QMargins frame = sub->contentsMargins();
  // A workspace not shown yet has no size to keep within.
  if (!area.isVisible()) {
    sub->resize(contents.grownBy(frame));
    sub->show();
    return sub;
  }
  const QSize workspace = area.viewport()->size();
  sub->resize(contents.grownBy(frame).boundedTo(workspace));
  sub->show();
  const QRect at = sub->geometry();
  sub->move(std::clamp(at.x(), 0, std::max(0, workspace.width() - at.width())),
            std::clamp(at.y(), 0, std::max(0, workspace.height() - at.height())));
  return sub;
}

}  // namespace orv::framework
