// The main window in either reading direction: the dashboard is docked at the edge where
// reading starts, also when the direction changes while the console runs.
#include "console/tests/console_fixture.h"

#include <QGuiApplication>

#include "testsupport/layout_direction.h"

namespace orv::console::testing {
namespace {

// Where the dashboard stands in the main window: its distance from the left and right edges.
std::pair<int, int> EdgeDistances(Console& c) {
  QApplication::processEvents();
  const QRect dock(c.dashboard().mapTo(c.window.get(), QPoint(0, 0)), c.dashboard().size());
  return {dock.left(), c.window->width() - 1 - dock.right()};
}

TEST(LayoutDirection, TheDashboardStandsWhereReadingStarts) {
  constexpr int kWindowWidth = 1000;
  constexpr int kNearEdge = 10;  // the window's frame and the dock's margin at most
  struct Case {
    const char* what;
    Qt::LayoutDirection direction;
    bool atRight;
  };
  for (const Case c : {Case{"left to right", Qt::LeftToRight, false}, Case{"right to left", Qt::RightToLeft, true}}) {
    SCOPED_TRACE(c.what);
    const testsupport::LayoutDirectionScope direction(c.direction);
    Console console(/*withChain=*/true);
    ASSERT_TRUE(console.Start());
    console.window->resize(kWindowWidth, 700);
    console.window->show();
    const auto [left, right] = EdgeDistances(console);
    EXPECT_LE(c.atRight ? right : left, kNearEdge) << left << " from the left, " << right << " from the right";
    EXPECT_GT(c.atRight ? left : right, kWindowWidth / 2);
    EXPECT_EQ(console.window->dockWidgetArea(&console.dashboard()),
              c.atRight ? Qt::RightDockWidgetArea : Qt::LeftDockWidgetArea);

    // The direction turned while the console runs: the dashboard follows.
    QGuiApplication::setLayoutDirection(c.direction == Qt::LeftToRight ? Qt::RightToLeft : Qt::LeftToRight);
    const auto [leftAfter, rightAfter] = EdgeDistances(console);
    EXPECT_LE(c.atRight ? leftAfter : rightAfter, kNearEdge) << leftAfter << " / " << rightAfter;
  }
}

}  // namespace
}  // namespace orv::console::testing
