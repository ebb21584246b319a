// The grid search against a brute-force reading of its rule, over a table of rows and every
// start, direction, wrap and text.
#include <gtest/gtest.h>

#include <QPalette>

#include "framework/grid_search.h"

namespace orv::framework {
namespace {

const std::vector<std::vector<QString>> kRows = {
    {"Ann", "ann@example.test"}, {"Bob", "bob@example.test"}, {"annette", "a@x"}, {"Cleo", "cleo@ann.test"},
    {"", ""},                    {"Dan", "DAN@example.test"}, {"Ann", "second ann"},
};

QString TextAt(int row, int column) { return kRows[static_cast<size_t>(row)][static_cast<size_t>(column)]; }

// The rule read plainly: every position in search order, then the wrapped part.
int BruteForce(const std::vector<int>& columns, int start, const QString& text, bool wrap, bool forward) {
  const int n = static_cast<int>(kRows.size());
  auto matches = [&](int row) {
    if (text.isEmpty() || row == start) return false;
    for (int c : columns)
      if (TextAt(row, c).indexOf(text) >= 0) return true;
    return false;
  };
  std::vector<int> order;
  if (forward)
    for (int r = start < 0 ? 0 : start; r < n; ++r) order.push_back(r);
  else
    for (int r = start < 0 ? 0 : start; r >= 0; --r) order.push_back(r);
  if (wrap && start >= 0) {
    if (forward)
      for (int r = 0; r < start; ++r) order.push_back(r);
    else
      for (int r = n - 1; r > start; --r) order.push_back(r);
  }
  for (int r : order)
    if (matches(r)) return r;
  return -1;
}

TEST(GridSearch, AgreesWithTheRuleReadPlainly) {
  const std::vector<std::vector<int>> columnSets = {{}, {0}, {1}, {0, 1}};
  const QString texts[] = {"", "Ann", "ann", "an", "example", "zzz", "DAN", "@"};
  for (const auto& columns : columnSets)
    for (const QString& text : texts)
      for (int start = -1; start < static_cast<int>(kRows.size()); ++start)
        for (bool wrap : {false, true})
          for (bool forward : {false, true}) {
            const int got = LocateGridRecord(static_cast<int>(kRows.size()), TextAt, columns, start, text, wrap, forward);
            ASSERT_EQ(got, BruteForce(columns, start, text, wrap, forward))
                << "text " << text.toStdString() << " start " << start << " wrap " << wrap << " forward " << forward
                << " columns " << columns.size();
          }
}

TEST(GridSearch, TheCasesPeopleMeet) {
  const int n = static_cast<int>(kRows.size());
  const std::vector<int> name{0}, both{0, 1};
  EXPECT_EQ(LocateGridRecord(n, TextAt, name, -1, "Ann", false, true), 0);   // from -1 the first row can match
  EXPECT_EQ(LocateGridRecord(n, TextAt, name, 0, "Ann", false, true), 6);    // the start row never matches
  EXPECT_EQ(LocateGridRecord(n, TextAt, name, 6, "Ann", false, true), -1);   // forward from the last row
  EXPECT_EQ(LocateGridRecord(n, TextAt, name, 6, "Ann", true, true), 0);     // ... with wrap
  EXPECT_EQ(LocateGridRecord(n, TextAt, name, 0, "Ann", false, false), -1);  // backward from the first
  EXPECT_EQ(LocateGridRecord(n, TextAt, both, 1, "ann", false, true), 2);    // either column
  EXPECT_EQ(LocateGridRecord(n, TextAt, both, 2, "ann", false, true), 3);    // "cleo@ann.test"
  EXPECT_EQ(LocateGridRecord(n, TextAt, name, -1, "dan", false, true), -1);  // case-sensitive
}

TEST(GridSearch, EditColour) {
  QPalette p;
  p.setColor(QPalette::Base, Qt::white);
  EXPECT_EQ(SearchResultColor(false, p), QColor(255, 128, 128));
  EXPECT_EQ(SearchResultColor(true, p), QColor(Qt::white));
}

}  // namespace
}  // namespace orv::framework
