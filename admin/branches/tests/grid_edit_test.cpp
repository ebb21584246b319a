// Typing into the stores grid, two windows on the same table, and the search bar.
#include <QPushButton>
#include <QToolButton>
#include <optional>

#include "admin/branches/tests/branch_settings_fixture.h"
#include "framework/grid_search.h"
#include "framework/grid_search_bar.h"
#include "reports/sales/delivery_charge.h"
#include "reports/core/run_warnings.h"

namespace orv::admin::testing {
namespace {

// What the delivery charge report takes from ESTBCONFIG.DBF, through its own reader.
std::unordered_map<int32_t, int32_t> DeliveryItems(const store::testing::Store& store) {
  // Warnings from the report's reader are collected here and dropped. The result maps each EST_NO
  // to its DREF_NO, so the report must agree with what dbfread reads.
  reports::RunWarnings warnings;
  return reports::ReadDeliveryItems(store.Kq(""), store.dm->session.options(), warnings);
}

struct TypeCase {
  const char* field;
  QString text;
  // 7 is store 1's starting reference, so a refused value leaves 7 behind.
  int64_t storedEstNo, storedDref;  // store 1's row afterwards
  // The check accepts the text either at the start or anywhere in the message. "abc" only needs to
  // appear somewhere in its error.
  QString error;                    // "" when the value is saved; else the start of the error shown
};

TEST_F(BranchSettings, TypedCellsAreSavedWhenTheRowIsLeftOrRefusedWithAMessage) {
  // The limits tried are DREF_NO 0 to 999999 and EST_NO 0 to 9999. Each bound is tried one past
  // the edge (1234567, 10000), along with negative, fractional, non-numeric and empty input.
  const std::vector<TypeCase> cases = {
      {"DREF_NO", QStringLiteral("42"), 1, 42, {}},
      {"DREF_NO", QStringLiteral("0"), 1, 0, {}},
      {"DREF_NO", QStringLiteral("999999"), 1, 999999, {}},
      {"DREF_NO", QString(), 1, 7, QStringLiteral("Delivery Charge Ref No Cannot be Empty ")},
      {"DREF_NO", QStringLiteral("1234567"), 1, 7, QStringLiteral("Delivery Charge Ref No must be a whole number from 0 to 999999; 1234567 is not")},
      {"DREF_NO", QStringLiteral("-3"), 1, 7, QStringLiteral("Delivery Charge Ref No must be a whole number from 0 to 999999; -3 is not")},
      {"DREF_NO", QStringLiteral("2.5"), 1, 7, QStringLiteral("Delivery Charge Ref No must be a whole number from 0 to 999999; 2.5 is not")},
      {"DREF_NO", QStringLiteral("abc"), 1, 7, QStringLiteral("abc")},
      {"EST_NO", QStringLiteral("8"), 8, 7, {}},
      {"EST_NO", QStringLiteral("2"), 1, 7, QStringLiteral("Store No 2 is already in the list (\"Market\"); each store has one row")},
      {"EST_NO", QString(), 1, 7, QStringLiteral("Store No Cannot be Empty")},
      {"EST_NO", QStringLiteral("10000"), 1, 7, QStringLiteral("Store No must be a whole number from 0 to 9999; 10000 is not")},
  };
  // The headquarters list is written once. StartWith replaces only ESTBCONFIG.DBF per case.
  WriteHeadquarters({{1, 1, "Harbour", "pos\\harbour"}, {2, 1, "Market", "pos\\market"}});
  for (const TypeCase& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " \"" + c.text.toStdString() + "\"");
    // StartWith restarts the store and clears errors and questions, so each case counts its own
    // messages.
    StartWith({{1, 1, "Harbour", "pos\\harbour", 7}, {2, 1, "Market", "pos\\market", 3}});
    auto w = OpenWindow();
    // Both stores are under North in file order, so row 0 is store 1 (Harbour).
    TypeInto(*w, 0, QLatin1String(c.field), c.text);
    // Leaving for row 1 is what posts the typed cell.
    LeaveRow(*w, 1);

    const std::vector<StoreRow> expected = {{c.storedEstNo, 1, "Harbour", "pos\\harbour", c.storedDref},
                                            {2, 1, "Market", "pos\\market", 3}};
    EXPECT_EQ(StoredRows(), expected);
    EXPECT_EQ(DeliveryItems(store), (std::unordered_map<int32_t, int32_t>{{int32_t(c.storedEstNo), int32_t(c.storedDref)}, {2, 3}}));
    if (c.error.isEmpty()) {
      EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
      // After a successful post the grid has moved on to row 1.
      EXPECT_EQ(Focused(*w), 1);
      // The cell shows the typed text as it was typed, e.g. "999999".
      EXPECT_EQ(Shown(*w, {QLatin1String(c.field)})[0][0], c.text);
    } else {
      ASSERT_EQ(prompts.errors.size(), 1);
      EXPECT_TRUE(prompts.errors[0].startsWith(c.error) || prompts.errors[0].contains(c.error)) << prompts.errors[0].toStdString();
      // A refused post keeps the row and what was typed; the grid stays on it.
      if (w->VodmEstbconfigDefData().tblStores.editing()) EXPECT_EQ(Focused(*w), 0);
      // The refused edit is dropped before the next case opens a new window.
      w->VodmEstbconfigDefData().tblStores.Cancel();
    }
  }
}

TEST_F(BranchSettings, AReferenceBeyondTheStoresMenuIsSavedAndNamedInAWarning) {
  WriteHeadquarters({{1, 1, "Harbour", "pos\\harbour"}, {2, 1, "Market", "pos\\market"}});
  // Store 1's menu: four rows, one deleted, so items 1 to 3 (items are numbered by live row).
  fs::create_directories(Hq("POS/Harbour"));
  xb::Table::Create(Hq("POS/Harbour/menu.dbf"), {{"REF_NO", xb::FieldType::Numeric, 4}, {"NAME", xb::FieldType::Character, 20}});
  for (int i = 1; i <= 4; ++i) PlantRow(Hq("POS/Harbour/menu.dbf"), {{"REF_NO", 100 + i}, {"NAME", QStringLiteral("Item")}}, i == 2);
  PlantStore({1, 1, "Harbour", "pos\\harbour", 0});
  PlantStore({2, 1, "Market", "pos\\market", 0});  // no folder: nothing to check against
  struct Case {
    int row;
    QString text;
    bool warned;
  };
  // Reference 3 is within the menu. 4 is one past it, so it warns. 0 raises no warning. Store 2
  // with 4 has no menu folder to check against, so it raises no warning.
  const std::vector<Case> cases = {{0, QStringLiteral("3"), false}, {0, QStringLiteral("4"), true},
                                   {0, QStringLiteral("0"), false}, {1, QStringLiteral("4"), false}};
  auto w = OpenWindow();
  for (const Case& c : cases) {
    SCOPED_TRACE(QStringLiteral("row %1 \"%2\"").arg(c.row).arg(c.text).toStdString());
    prompts.warnings.clear();
    TypeInto(*w, c.row, QStringLiteral("DREF_NO"), c.text);
    // 1 - row leaves for the other store's row, which posts the edit.
    LeaveRow(*w, 1 - c.row);
    // The value is stored even when a warning is shown.
    EXPECT_EQ(StoredRows()[static_cast<size_t>(c.row)].dref, c.text.toInt());
    if (c.warned) {
      ASSERT_EQ(prompts.warnings.size(), 1);
      EXPECT_TRUE(prompts.warnings[0].startsWith(QStringLiteral("Store 1: its menu (")));
      EXPECT_TRUE(prompts.warnings[0].endsWith(
          QStringLiteral("menu.dbf) has 3 items, so there is no item 4; the delivery charge report will find no delivery charge under it")))
          << prompts.warnings[0].toStdString();
    } else {
      EXPECT_TRUE(prompts.warnings.isEmpty()) << prompts.warnings.join('\n').toStdString();
    }
  }
  EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
}

TEST_F(BranchSettings, TwoWindowsSeeEachOthersSavesAfterARefreshAndNeverOverwriteThem) {
  WriteHeadquarters({{1, 1, "Harbour", "pos\\harbour"}, {2, 1, "Market", "pos\\market"}});
  PlantStore({1, 1, "Harbour", "pos\\harbour", 0});
  PlantStore({2, 1, "Market", "pos\\market", 0});
  auto a = OpenWindow();
  auto b = OpenWindow();
  const QString dref = QStringLiteral("DREF_NO");

  // A saves; B shows it after a refresh.
  TypeInto(*a, 0, dref, QStringLiteral("42"));
  LeaveRow(*a, 1);
  EXPECT_EQ(StoredRows()[0].dref, 42);
  // B's rows were read before A saved, so B still shows 0.
  EXPECT_EQ(Shown(*b, {dref})[0][0], QStringLiteral("0"));
  b->RefreshButton->click();
  EXPECT_EQ(Shown(*b, {dref})[0][0], QStringLiteral("42"));

  // A saves again; B, not refreshed, types over the row: refused, A's value stays.
  TypeInto(*a, 0, dref, QStringLiteral("43"));
  LeaveRow(*a, 1);
  // The later checks rely on A's 43 being stored.
  ASSERT_EQ(StoredRows()[0].dref, 43);
  TypeInto(*b, 0, dref, QStringLiteral("9"));
  LeaveRow(*b, 1);
  // B's post is refused because the row changed after B read it.
  ASSERT_EQ(prompts.errors.size(), 1);
  EXPECT_TRUE(prompts.errors[0].startsWith(
      QStringLiteral("The row of store 1 was changed in another window since this window read it (DREF_NO is now \"43\")")))
      << prompts.errors[0].toStdString();
  EXPECT_EQ(StoredRows()[0].dref, 43);
  // B's refresh asks before dropping the refused row, then shows the stored one.
  prompts.confirmAnswers = {false};
  b->RefreshButton->click();
  EXPECT_TRUE(b->VodmEstbconfigDefData().tblStores.editing());
  prompts.confirmAnswers = {true};
  b->RefreshButton->click();
  // Each refresh click asked once.
  ASSERT_EQ(prompts.questions.size(), 2);
  EXPECT_TRUE(prompts.questions[1].endsWith(QStringLiteral("Drop the change to this row and show the stored rows?")));
  EXPECT_FALSE(b->VodmEstbconfigDefData().tblStores.editing());
  EXPECT_EQ(Shown(*b, {dref})[0][0], QStringLiteral("43"));

  // A deletes store 2; B, still showing it, cannot bring it back by typing.
  a->ESTBcxGrid->setCurrentIndex(At(*a, 1));
  prompts.confirmAnswers = {true};
  a->DeleteStoreButton->click();
  // B still shows store 2 and types into it after A deleted it.
  TypeInto(*b, 1, dref, QStringLiteral("5"));
  LeaveRow(*b, 0);
  ASSERT_EQ(prompts.errors.size(), 2);
  EXPECT_TRUE(prompts.errors[1].startsWith(QStringLiteral("The row of store 2 was deleted in another window")))
      << prompts.errors[1].toStdString();
  int deleted = 0;
  EXPECT_EQ(StoredRows(&deleted), (std::vector<StoreRow>{{1, 1, "Harbour", "pos\\harbour", 43}}));
  EXPECT_EQ(deleted, 1);
  // The answer is needed because B still holds its refused edit of store 2.
  prompts.confirmAnswers = {true};
  b->RefreshButton->click();
  EXPECT_EQ(RowOf(*b, 2), -1);

  // Both copy the branch list: the second copy finds the rows the first one added.
  a->LoadStoreButton->click();
  b->LoadStoreButton->click();
  EXPECT_EQ(StoredRows(), (std::vector<StoreRow>{{1, 1, "Harbour", "pos\\harbour", 43}, {2, 1, "Market", "pos\\market", 0}}));
  EXPECT_EQ(prompts.errors.size(), 2) << prompts.errors.join('\n').toStdString();
  // After both copies the two windows show the same references.
  EXPECT_EQ(Shown(*b, {dref}), Shown(*a, {dref}));
}

TEST_F(BranchSettings, ClosingPostsTheRowBeingTypedOrAsksBeforeDroppingARefusedOne) {
  WriteHeadquarters({{1, 1, "Harbour", "pos\\harbour"}});
  PlantStore({1, 1, "Harbour", "pos\\harbour", 0});
  auto w = OpenWindow();
  TypeInto(*w, 0, QStringLiteral("DREF_NO"), QStringLiteral("12"));
  // Closing posts the typed 12 and lets the window close.
  EXPECT_TRUE(w->close());
  EXPECT_EQ(StoredRows()[0].dref, 12);

  w = OpenWindow();
  // An empty reference is refused when the close tries to post it.
  TypeInto(*w, 0, QStringLiteral("DREF_NO"), QString());
  prompts.confirmAnswers = {false};
  // Answering no keeps the window open.
  EXPECT_FALSE(w->close());
  // The question starts with the refusal message followed by a newline.
  EXPECT_TRUE(prompts.questions.last().startsWith(QStringLiteral("Delivery Charge Ref No Cannot be Empty \n")));
  prompts.confirmAnswers = {true};
  EXPECT_TRUE(w->close());
  // Dropping the refused edit leaves the 12 saved earlier.
  EXPECT_EQ(StoredRows()[0].dref, 12);
}

struct SearchCase {
  int choice;  // 0 "By Store No", 1 "By Store Name", 2 "All"
  QString text;
  bool forward;
  // startRow and foundRow count store rows as At numbers them.
  int startRow, foundRow;  // -1: nothing found (the edit turns red)
};

TEST_F(BranchSettings, TheSearchBarLooksInTheChosenColumnsFromTheFocusedRow) {
  // An empty list still writes the companies, so groups North and South have names.
  WriteHeadquarters({});
  PlantStore({1, 1, "Harbour", "pos\\harbour", 0});
  PlantStore({2, 1, "Market", "pos\\market", 0});
  // Store 12 is in South, so the grid shows 1 and 2 (North) as rows 0 and 1, and 12 as row 2.
  PlantStore({12, 2, "Station 1", "pos\\station", 0});
  auto w = OpenWindow();
  EXPECT_EQ(w->FindBar->columnsButton()->text(), QStringLiteral("By Store No"));
  // Matches are partial and start after the focused row. "2" from row 1 finds "12" at row 2, while
  // "Harbour" forward from row 0 finds nothing because row 0 itself is not matched. With "All",
  // "1" from row 0 skips Market and reaches row 2.
  const std::vector<SearchCase> cases = {
      {0, QStringLiteral("2"), true, 0, 1},         {0, QStringLiteral("2"), true, 1, 2},
      {0, QStringLiteral("2"), false, 2, 1},        {0, QStringLiteral("Market"), true, 0, -1},
      {1, QStringLiteral("Station"), true, 0, 2},   {1, QStringLiteral("2"), true, 0, -1},
      {2, QStringLiteral("1"), true, 0, 2},         {2, QStringLiteral("Mark"), true, 0, 1},
      {1, QStringLiteral("Harbour"), false, 2, 0},  {1, QStringLiteral("Harbour"), true, 0, -1},
  };
  for (const SearchCase& c : cases) {
    SCOPED_TRACE(QStringLiteral("choice %1 \"%2\" from %3").arg(c.choice).arg(c.text).arg(c.startRow).toStdString());
    w->FindBar->Choose(c.choice);
    w->ESTBcxGrid->setCurrentIndex(At(*w, c.startRow));
    w->FindBar->edit()->setText(c.text);
    (c.forward ? w->FindBar->downButton() : w->FindBar->upButton())->click();
    EXPECT_EQ(Focused(*w), c.foundRow);
    // The edit's colour tells found from not found.
    EXPECT_EQ(w->FindBar->edit()->palette().color(QPalette::Base), framework::SearchResultColor(c.foundRow >= 0, w->palette()));
  }
  // Blanks only: the focused row stays and the edit turns white again.
  w->ESTBcxGrid->setCurrentIndex(At(*w, 1));
  w->FindBar->edit()->setText(QStringLiteral("   "));
  w->FindBar->downButton()->click();
  EXPECT_EQ(Focused(*w), 1);
  EXPECT_EQ(w->FindBar->edit()->palette().color(QPalette::Base), framework::SearchResultColor(true, w->palette()));
  w->FindBar->Choose(0);
  // Clicking the button moves from choice 0 to the next choice's caption.
  w->FindBar->columnsButton()->click();
  EXPECT_EQ(w->FindBar->columnsButton()->text(), QStringLiteral("By Store Name"));
}

}  // namespace
}  // namespace orv::admin::testing
