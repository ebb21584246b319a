// The search bar driven as a user would: choose columns, type, step up and down, over a sorted
// and filtered grid.
#include <gtest/gtest.h>

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolButton>

#include "framework/grid_search_bar.h"

namespace orv::framework {
namespace {

// A source model, a sorting and filtering proxy, and a view over the proxy: the bar searches the
// rows in the order and subset the view shows.
struct Grid {
  QStandardItemModel model{0, 2};
  QSortFilterProxyModel shown;
  QTableView view;
  Grid() {
    for (const auto& [name, mail] : std::vector<std::pair<const char*, const char*>>{
             {"Zoe", "zoe@ann.test"}, {"Ann", "ann@example.test"}, {"Bob", "bob@example.test"}, {"Annette", "x@y"}})
      model.appendRow({new QStandardItem(QString::fromUtf8(name)), new QStandardItem(QString::fromUtf8(mail))});
    shown.setSourceModel(&model);
    shown.sort(0);  // Ann, Annette, Bob, Zoe
    view.setModel(&shown);
  }
  // First-column text of the current row, or empty when there is none, which is how a failed
  // search shows.
  QString Current() const { return view.currentIndex().isValid() ? view.currentIndex().siblingAtColumn(0).data().toString() : QString(); }
};

TEST(GridSearchBar, StepsThroughTheRowsTheGridShows) {
  Grid g;
  // Three column choices, the last covering both columns; the button starts on the first.
  GridSearchBar bar(&g.view, {{"Name", {0}}, {"E-mail", {1}}, {"Both", {0, 1}}});
  EXPECT_EQ(bar.columnsButton()->text(), QStringLiteral("Name"));
  bar.edit()->setText(QStringLiteral("Ann"));
  // From no current row, the first step down finds the first match in sorted order.
  bar.downButton()->click();
  EXPECT_EQ(g.Current(), QStringLiteral("Ann"));
  bar.downButton()->click();
  EXPECT_EQ(g.Current(), QStringLiteral("Annette"));
  bar.downButton()->click();  // nothing further: no current row, the edit red
  EXPECT_EQ(g.Current(), QString());
  EXPECT_EQ(bar.edit()->palette().color(QPalette::Base), QColor(255, 128, 128));

  // A click on the button moves to the next choice.
  bar.columnsButton()->click();  // next choice: e-mail
  EXPECT_EQ(bar.columnsButton()->text(), QStringLiteral("E-mail"));
  bar.edit()->setText(QStringLiteral("ann"));
  // In the e-mail column "ann" matches the first sorted row and then the last one, whose address
  // contains it; up goes back to the first.
  bar.downButton()->click();
  EXPECT_EQ(g.Current(), QStringLiteral("Ann"));
  bar.downButton()->click();
  EXPECT_EQ(g.Current(), QStringLiteral("Zoe"));
  EXPECT_NE(bar.edit()->palette().color(QPalette::Base), QColor(255, 128, 128));
  bar.upButton()->click();
  EXPECT_EQ(g.Current(), QStringLiteral("Ann"));
  bar.columnsButton()->menu()->actions()[0]->trigger();
  EXPECT_EQ(bar.choice(), 0);

  // Filtered by the user: hidden rows are never found.
  g.shown.setFilterFixedString(QStringLiteral("Ann"));
  g.shown.setFilterKeyColumn(0);
  // With no current row the search starts from the top of what the proxy still shows; only names
  // containing "Ann" pass the filter, so "Bob" is not found.
  g.view.setCurrentIndex(QModelIndex());
  bar.edit()->setText(QStringLiteral("Bob"));
  bar.downButton()->click();
  EXPECT_EQ(g.Current(), QString());
}

TEST(GridSearchBar, SearchOnEditAndBlankText) {
  Grid g;
  // With searchOnEdit the text change alone runs a step forward.
  GridSearchBar live(&g.view, {{"Name", {0}}}, {.searchOnEdit = true});
  live.edit()->setText(QStringLiteral("Bo"));
  EXPECT_EQ(g.Current(), QStringLiteral("Bob"));
  // With skipBlank, text of spaces only is not searched: Step returns the current row and leaves
  // it there.
  GridSearchBar trimmed(&g.view, {{"Name", {0}}}, {.skipBlank = true});
  trimmed.edit()->setText(QStringLiteral("   "));
  EXPECT_EQ(trimmed.Step(true), g.view.currentIndex().row());
  EXPECT_EQ(g.Current(), QStringLiteral("Bob"));  // not moved
}

TEST(SearchEdit, AsksForTheLayoutOfItsDirectionAndTabsOnEnter) {
  QWidget window;
  auto* edit = new TovTextEdit(&window);
  auto* next = new QLineEdit(&window);
  QStringList layouts;
  // The callback records each layout the edit asks for when it gains focus.
  edit->setLayoutSwitch([&](const QString& l) { layouts << l; });
  window.show();
  QApplication::setActiveWindow(&window);
  edit->setFocus();
  QApplication::processEvents();
  // Focus leaves the edit, the window turns right-to-left, and focus returns, so the second
  // request is for the right-to-left layout.
  next->setFocus();
  window.setLayoutDirection(Qt::RightToLeft);
  edit->setFocus();
  QApplication::processEvents();
  EXPECT_EQ(layouts, (QStringList{QLatin1String(kEnglishLayout), QLatin1String(kArabicLayout)}));

  // With TabOnEnter, Return moves focus on to the next widget, here the line edit.
  edit->TabOnEnter = true;
  QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
  QApplication::sendEvent(edit, &enter);
  QApplication::processEvents();
  EXPECT_TRUE(next->hasFocus());
}

}  // namespace
}  // namespace orv::framework
