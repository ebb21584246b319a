// Windows that show their contents: grids whose columns are shown whole once the window has its
// size hint, whatever the columns' resize modes, and MDI children inside their workspace.
#include <gtest/gtest.h>

#include <QApplication>
#include <QHeaderView>
#include <QLabel>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QStandardItemModel>
#include <QTableView>
#include <QTreeView>
#include <QVBoxLayout>
#include <memory>

#include "framework/window_fit.h"
#include "testsupport/window_checks.h"

namespace orv::framework {
namespace {

const QStringList kCaptions = {QStringLiteral("ID"), QStringLiteral("Privirage Level Name"),
                               QStringLiteral("Delivery Charge Item Number"), QStringLiteral("Next Run Time")};

enum class GridKind { Table, TableWithRowHeader, Tree };

struct FitCase {
  const char* name;
  GridKind kind;
  QHeaderView::ResizeMode mode;
};

// A window holding one grid of kCaptions over two rows, its sections in `mode`.
struct GridWindow {
  QStandardItemModel model{2, 4};
  QWidget window;
  QAbstractItemView* grid = nullptr;
  QHeaderView* header = nullptr;

  explicit GridWindow(const FitCase& c) {
    model.setHorizontalHeaderLabels(kCaptions);
    for (int r = 0; r < 2; ++r)
      for (int col = 0; col < 4; ++col) model.setItem(r, col, new QStandardItem(QStringLiteral("x")));
    auto* layout = new QVBoxLayout(&window);
    layout->addWidget(new QLabel(QStringLiteral("A short caption"), &window));
    if (c.kind == GridKind::Tree) {
      auto* tree = new QTreeView(&window);
      tree->setModel(&model);
      header = tree->header();
      grid = tree;
    } else {
      auto* table = new QTableView(&window);
      table->setModel(&model);
      if (c.kind == GridKind::Table) table->verticalHeader()->hide();
      header = table->horizontalHeader();
      grid = table;
    }
    header->setSectionResizeMode(c.mode);
    header->setStretchLastSection(false);
    layout->addWidget(grid);
  }
  void Fit() {
    if (auto* tree = qobject_cast<QTreeView*>(grid)) ShowColumnsWhole(*tree);
    else ShowColumnsWhole(*qobject_cast<QTableView*>(grid));
  }
  // Shown at its size hint, as a window opens when nobody sized it.
  void ShowAtSizeHint() {
    window.resize(window.sizeHint());
    window.show();
    QApplication::processEvents();
  }
};

class ColumnsWhole : public ::testing::TestWithParam<FitCase> {};

TEST_P(ColumnsWhole, AtItsSizeHintTheWindowShowsEveryColumnWhole) {
  // Without the fit the same window cuts its columns: the check below can fail.
  GridWindow unfitted(GetParam());
  unfitted.ShowAtSizeHint();
  EXPECT_NE(testsupport::ClippedColumns(unfitted.window), QStringList());

  GridWindow fitted(GetParam());
  fitted.Fit();
  fitted.ShowAtSizeHint();
  EXPECT_EQ(testsupport::ClippedColumns(fitted.window), QStringList());
  // A hidden column takes no room and is not checked.
  GridWindow hiding(GetParam());
  hiding.header->hideSection(2);
  hiding.Fit();
  EXPECT_LT(hiding.grid->minimumWidth(), fitted.grid->minimumWidth());
}

INSTANTIATE_TEST_SUITE_P(
    Grids, ColumnsWhole,
    ::testing::Values(FitCase{"TableStretched", GridKind::Table, QHeaderView::Stretch},
                      FitCase{"TableInteractive", GridKind::Table, QHeaderView::Interactive},
                      FitCase{"TableWithRowHeaderStretched", GridKind::TableWithRowHeader, QHeaderView::Stretch},
                      FitCase{"TreeStretched", GridKind::Tree, QHeaderView::Stretch},
                      FitCase{"TreeInteractive", GridKind::Tree, QHeaderView::Interactive}),
    [](const ::testing::TestParamInfo<FitCase>& info) { return std::string(info.param.name); });

struct PlaceCase {
  const char* name;
  QSize own;       // the window's own size (invalid: never resized)
  QSize contents;  // the minimum size of its contents
  QSize expected;  // at least this big (the frame comes on top), unless the workspace is smaller
};

class Workspace : public ::testing::TestWithParam<PlaceCase> {};

TEST_P(Workspace, AChildOpensAtItsOwnOrItsContentsSizeInsideTheWorkspace) {
  const PlaceCase& c = GetParam();
  QMdiArea area;
  area.resize(700, 500);
  area.show();
  QApplication::processEvents();
  // A window already there covers the top left, so a new one is placed towards an edge.
  auto* other = new QWidget;
  other->resize(560, 360);
  ShowInWorkspace(area, other)->move(0, 0);
  auto* window = new QWidget;
  window->setMinimumSize(c.contents);
  if (c.own.isValid()) window->resize(c.own);
  QMdiSubWindow* sub = ShowInWorkspace(area, window);
  QApplication::processEvents();
  const QSize workspace = area.viewport()->size();
  EXPECT_TRUE(testsupport::InsideWorkspace(area, *sub))
      << sub->x() << "," << sub->y() << " " << sub->width() << "x" << sub->height();
  EXPECT_GE(window->width(), std::min(c.expected.width(), workspace.width() - (sub->width() - window->width())));
  EXPECT_GE(window->height(), std::min(c.expected.height(), workspace.height() - (sub->height() - window->height())));
  EXPECT_LE(sub->width(), workspace.width());
  EXPECT_LE(sub->height(), workspace.height());
}

INSTANTIATE_TEST_SUITE_P(Children, Workspace,
                         ::testing::Values(PlaceCase{"OwnSizeKept", {420, 260}, {100, 100}, {420, 260}},
                                           PlaceCase{"ContentsWiderThanItsOwnSize", {300, 260}, {460, 120}, {460, 260}},
                                           PlaceCase{"NeverResized", {}, {380, 240}, {380, 240}},
                                           PlaceCase{"LargerThanTheWorkspace", {1200, 900}, {100, 100}, {1200, 900}}),
                         [](const ::testing::TestParamInfo<PlaceCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace orv::framework
