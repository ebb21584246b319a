// The stores grid grouped by company, the search stepping over group rows, and stores typed
// into the grid's new row.
#include <QPushButton>
#include <QToolButton>
#include <utility>

#include "admin/branches/tests/branch_settings_fixture.h"
#include "framework/grid_search.h"
#include "framework/grid_search_bar.h"

namespace orv::admin::testing {
namespace {

// A group row as the grid shows it: its caption and the EST_NO of each store under it.
using GroupShown = std::pair<QString, QStringList>;

class GroupedGrid : public BranchSettings {
 protected:
  static std::vector<GroupShown> Groups(TfrmESTBCONFIGDef& w) {
    data::GroupedRowsModel& m = Grouped(w);
    std::vector<GroupShown> groups;
    for (int g = 0; g < m.rowCount(); ++g) {
      const QModelIndex top = m.index(g, 0);
      if (!m.isGroup(top)) continue;
      QStringList stores;
      for (int r = 0; r < m.rowCount(top); ++r) stores << m.index(r, 0, top).data().toString();
      groups.emplace_back(top.data().toString(), stores);
    }
    return groups;
  }

  static QModelIndex GroupRow(TfrmESTBCONFIGDef& w, const QString& caption) {
    data::GroupedRowsModel& m = Grouped(w);
    for (int g = 0; g < m.rowCount(); ++g)
      if (m.isGroup(m.index(g, 0)) && m.index(g, 0).data().toString() == caption) return m.index(g, 0);
    ADD_FAILURE() << "no group \"" << caption.toStdString() << "\"";
    return {};
  }
};

struct GroupCase {
  const char* what;
  std::vector<StoreRow> stored;     // in file order; companies 1 "North", 2 "South" are named
  std::vector<GroupShown> groups;   // sorted by name, stores in file order
};

TEST_F(GroupedGrid, StoresAreShownUnderOneOpenGroupRowPerCompanyAndOnlyAStoreCanBeDeleted) {
  const std::vector<GroupCase> cases = {
      {"two companies, rows interleaved",
       {{1, 2, "Harbour", "h", 1}, {2, 1, "Market", "m", 2}, {3, 2, "Station", "s", 3}, {4, 1, "Depot", "d", 4}},
       {{QStringLiteral("North"), {QStringLiteral("2"), QStringLiteral("4")}},
        {QStringLiteral("South"), {QStringLiteral("1"), QStringLiteral("3")}}}},
      {"a company without a name, and one with no row in CENTCNFG.DBF",
       {{1, 2, "Harbour", "h", 1}, {7, 0, "Typed", "", 5}, {8, 9, "Far", "f", 6}},
       {{QString(), {QStringLiteral("7"), QStringLiteral("8")}}, {QStringLiteral("South"), {QStringLiteral("1")}}}},
      {"a store that moved to another company shows under both with its two rows",
       {{5, 1, "Moved", "v", 9}, {2, 1, "Market", "m", 2}, {5, 2, "Moved", "v", 0}},
       {{QStringLiteral("North"), {QStringLiteral("5"), QStringLiteral("2")}}, {QStringLiteral("South"), {QStringLiteral("5")}}}},
  };
  WriteHeadquarters({});
  for (const GroupCase& c : cases) {
    SCOPED_TRACE(c.what);
    StartWith(c.stored);
    auto w = OpenWindow();
    EXPECT_EQ(Groups(*w), c.groups);
    for (const GroupShown& g : c.groups) {
      SCOPED_TRACE("group \"" + g.first.toStdString() + "\"");
      const QModelIndex group = GroupRow(*w, g.first);
      EXPECT_TRUE(w->ESTBcxGrid->isExpanded(group));
      EXPECT_TRUE(w->ESTBcxGrid->isFirstColumnSpanned(group.row(), {}));
      // On a group row "&Delete Store" is off, and Ctrl+D's handler deletes nothing.
      w->ESTBcxGrid->setCurrentIndex(group);
      EXPECT_FALSE(w->DeleteStoreButton->isEnabled());
      w->DeleteStoreActionExecute();
      EXPECT_TRUE(prompts.questions.isEmpty()) << prompts.questions.join('\n').toStdString();
      for (int r = 0; r < Grouped(*w).rowCount(group); ++r) {
        w->ESTBcxGrid->setCurrentIndex(Grouped(*w).index(r, 0, group));
        EXPECT_TRUE(w->DeleteStoreButton->isEnabled()) << "store row " << r;
      }
    }
    w->ESTBcxGrid->setCurrentIndex(At(*w, kNewRow));
    EXPECT_FALSE(w->DeleteStoreButton->isEnabled());
    EXPECT_EQ(StoredRows(), c.stored);
    EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
  }

  // The last case's window again: a group the user closed stays closed after "&Refresh", and
  // deleting the only store of a group takes the group away.
  auto w = OpenWindow();
  w->ESTBcxGrid->setCurrentIndex(Grouped(*w).index(0, 0, GroupRow(*w, QStringLiteral("South"))));
  w->ESTBcxGrid->collapse(GroupRow(*w, QStringLiteral("North")));
  w->RefreshButton->click();
  EXPECT_FALSE(w->ESTBcxGrid->isExpanded(GroupRow(*w, QStringLiteral("North"))));
  EXPECT_TRUE(w->ESTBcxGrid->isExpanded(GroupRow(*w, QStringLiteral("South"))));
  w->ESTBcxGrid->setCurrentIndex(Grouped(*w).index(0, 0, GroupRow(*w, QStringLiteral("South"))));
  prompts.confirmAnswers = {true};
  w->DeleteStoreButton->click();
  EXPECT_EQ(Groups(*w), (std::vector<GroupShown>{{QStringLiteral("North"), {QStringLiteral("5"), QStringLiteral("2")}}}));
  EXPECT_EQ(StoredRows(), (std::vector<StoreRow>{{5, 1, "Moved", "v", 9}, {2, 1, "Market", "m", 2}}));
}

struct LeaveCase {
  const char* what;
  bool toGroup;  // leave for the group row "South", else for the new row
  QString dref;  // typed into store 1's reference
  bool saved;
};

TEST_F(GroupedGrid, ARowIsSavedWhenLeftForAGroupRowOrTheNewRow) {
  const std::vector<LeaveCase> cases = {
      {"for a group row", true, QStringLiteral("42"), true},
      {"for the new row", false, QStringLiteral("43"), true},
      {"refused, for a group row", true, QString(), false},
      {"refused, for the new row", false, QString(), false},
  };
  WriteHeadquarters({});
  for (const LeaveCase& c : cases) {
    SCOPED_TRACE(c.what);
    StartWith({{1, 1, "Harbour", "h", 7}, {2, 2, "Market", "m", 3}});
    auto w = OpenWindow();
    TypeInto(*w, 0, QStringLiteral("DREF_NO"), c.dref);
    w->ESTBcxGrid->setCurrentIndex(c.toGroup ? GroupRow(*w, QStringLiteral("South")) : At(*w, kNewRow));
    EXPECT_EQ(StoredRows(), (std::vector<StoreRow>{{1, 1, "Harbour", "h", c.saved ? c.dref.toInt() : 7}, {2, 2, "Market", "m", 3}}));
    EXPECT_EQ(w->VodmEstbconfigDefData().tblStores.editing(), !c.saved);
    if (c.saved) {
      EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
    } else {
      // The grid goes back to the refused row.
      ASSERT_EQ(prompts.errors.size(), 1);
      EXPECT_EQ(prompts.errors[0], QStringLiteral("Delivery Charge Ref No Cannot be Empty "));
      EXPECT_EQ(Focused(*w), 0);
      w->VodmEstbconfigDefData().tblStores.Cancel();
    }
  }
}

struct GroupSearchCase {
  int choice;  // 0 "By Store No", 1 "By Store Name", 2 "All"
  QString text;
  bool forward;
  QString startGroup;  // start on this group row, or (when null) on store row `startRow`
  int startRow, foundRow;  // store rows in the order shown; -1: nothing found
};

TEST_F(GroupedGrid, TheSearchStepsOverGroupRowsAndFindsStoresInsideClosedGroups) {
  WriteHeadquarters({});
  // Shown as: "" 30 Depot | North 1 Harbour, 2 Market | South 12 Station 1, 21 Harbour Two.
  PlantStore({12, 2, "Station 1", "s", 0});
  PlantStore({1, 1, "Harbour", "h", 0});
  PlantStore({30, 0, "Depot", "d", 0});
  PlantStore({21, 2, "Harbour Two", "t", 0});
  PlantStore({2, 1, "Market", "m", 0});
  const QString none;
  const std::vector<GroupSearchCase> cases = {
      {1, QStringLiteral("Harbour"), true, none, 1, 4},      // over the South group row
      {1, QStringLiteral("Harbour"), false, none, 4, 1},     // back over it
      {1, QStringLiteral("Depot"), false, none, 1, 0},       // over North to the unnamed group
      {0, QStringLiteral("1"), true, QStringLiteral("North"), -1, 1},  // a group's first store
      {0, QStringLiteral("2"), true, QStringLiteral("South"), -1, 3},
      {1, QStringLiteral("a"), false, QStringLiteral("South"), -1, 2},  // the store before the group
      {1, QStringLiteral("Depot"), false, QStringLiteral("North"), -1, 0},
      {1, QStringLiteral("Depot"), true, QStringLiteral("North"), -1, -1},
      {1, QStringLiteral("North"), true, none, 0, -1},       // a group's caption is no store's text
      {2, QStringLiteral("South"), false, none, 4, -1},
      {0, QStringLiteral("2"), true, none, 4, -1},           // no wrap-around
  };
  auto w = OpenWindow();
  for (const GroupSearchCase& c : cases) {
    SCOPED_TRACE(QStringLiteral("choice %1 \"%2\" from %3%4").arg(c.choice).arg(c.text, c.startGroup).arg(c.startRow).toStdString());
    w->FindBar->Choose(c.choice);
    w->ESTBcxGrid->setCurrentIndex(c.startGroup.isNull() ? At(*w, c.startRow) : GroupRow(*w, c.startGroup));
    w->FindBar->edit()->setText(c.text);
    (c.forward ? w->FindBar->downButton() : w->FindBar->upButton())->click();
    EXPECT_EQ(Focused(*w), c.foundRow);
    EXPECT_EQ(w->FindBar->edit()->palette().color(QPalette::Base), framework::SearchResultColor(c.foundRow >= 0, w->palette()));
  }
  // A store inside a closed group is found and shown: its group opens.
  const QModelIndex south = GroupRow(*w, QStringLiteral("South"));
  w->ESTBcxGrid->collapse(south);
  w->ESTBcxGrid->setCurrentIndex(At(*w, 1));
  w->FindBar->Choose(1);
  w->FindBar->edit()->setText(QStringLiteral("Station"));
  w->FindBar->downButton()->click();
  EXPECT_EQ(Focused(*w), 3);
  EXPECT_TRUE(w->ESTBcxGrid->isExpanded(south));
  // The dataset follows: "&Delete Store" names the store found.
  prompts.confirmAnswers = {false};
  w->DeleteStoreButton->click();
  EXPECT_EQ(prompts.questions, QStringList{QStringLiteral("Store will Be Deleted  (Station 1).")});
}

struct AppendCase {
  const char* what;
  QString estNo, dref;  // typed into the new row, in this order; null: not typed
  bool escape;          // Escape pressed on the grid before the row is left
  QStringList errors;   // the start of each error shown, in order
};

TEST_F(GroupedGrid, AStoreTypedIntoTheNewRowIsSavedWhenTheRowIsLeftOrRefusedAndKeptForCorrection) {
  const QString taken = QStringLiteral("Store No 2 is already in the list (\"Market\"); each store has one row");
  const std::vector<AppendCase> cases = {
      {"a good row", QStringLiteral("8"), QStringLiteral("15"), false, {}},
      {"reference 0", QStringLiteral("9"), QStringLiteral("0"), false, {}},
      {"no reference", QStringLiteral("8"), QString(), false, {QStringLiteral("Delivery Charge Ref No Cannot be Empty ")}},
      {"no store number", QString(), QStringLiteral("15"), false, {QStringLiteral("Store No Cannot be Empty")}},
      {"a store number another row has", QStringLiteral("2"), QStringLiteral("15"), false, {taken}},
      {"a number the file cannot hold", QStringLiteral("10000"), QStringLiteral("15"), false,
       {QStringLiteral("Store No must be a whole number from 0 to 9999; 10000 is not"), QStringLiteral("Store No Cannot be Empty")}},
      {"a reference the file cannot hold", QStringLiteral("8"), QStringLiteral("1234567"), false,
       {QStringLiteral("Delivery Charge Ref No must be a whole number from 0 to 999999; 1234567 is not"),
        QStringLiteral("Delivery Charge Ref No Cannot be Empty ")}},
      {"cancelled with Escape", QStringLiteral("8"), QStringLiteral("15"), true, {}},
  };
  WriteHeadquarters({});
  const std::vector<StoreRow> before = {{1, 1, "Harbour", "pos\\harbour", 7}, {2, 2, "Market", "pos\\market", 3}};
  for (const AppendCase& c : cases) {
    SCOPED_TRACE(c.what);
    StartWith(before);
    auto w = OpenWindow();
    data::DbfDataset& stores = w->VodmEstbconfigDefData().tblStores;
    if (!c.estNo.isNull()) TypeInto(*w, kNewRow, QStringLiteral("EST_NO"), c.estNo);
    if (!c.dref.isNull()) TypeInto(*w, kNewRow, QStringLiteral("DREF_NO"), c.dref);
    EXPECT_EQ(Focused(*w), kNewRow);
    EXPECT_FALSE(w->DeleteStoreButton->isEnabled());
    if (c.escape) QTest::keyClick(w->ESTBcxGrid, Qt::Key_Escape);
    LeaveRow(*w, 0);

    const bool saved = c.errors.isEmpty() && !c.escape;
    std::vector<StoreRow> expected = before;
    if (saved) expected.push_back({c.estNo.toInt(), 0, "", "", c.dref.toInt()});
    EXPECT_EQ(StoredRows(), expected);
    ASSERT_EQ(prompts.errors.size(), c.errors.size()) << prompts.errors.join('\n').toStdString();
    for (qsizetype i = 0; i < c.errors.size(); ++i)
      EXPECT_TRUE(prompts.errors[i].startsWith(c.errors[i])) << prompts.errors[i].toStdString();
    const QModelIndex newRow = At(*w, kNewRow);
    const QString typedNo = newRow.siblingAtColumn(Column(*w, QStringLiteral("EST_NO"))).data().toString();
    if (saved) {
      // Saved: under the unnamed company's group; the new row is empty again.
      EXPECT_EQ(Groups(*w), (std::vector<GroupShown>{{QString(), {c.estNo}},
                                                     {QStringLiteral("North"), {QStringLiteral("1")}},
                                                     {QStringLiteral("South"), {QStringLiteral("2")}}}));
      EXPECT_EQ(Focused(*w), RowOf(*w, 1));
      EXPECT_EQ(typedNo, QString());
      EXPECT_EQ(stores.state(), data::DatasetState::Browse);
      continue;
    }
    if (c.escape) {
      EXPECT_EQ(stores.state(), data::DatasetState::Browse);
      EXPECT_EQ(typedNo, QString());
      EXPECT_EQ(Groups(*w).size(), 2u);
      continue;
    }
    // Refused: the grid stays on the new row with what was typed (a value refused as typed is
    // not kept); Escape then drops it and nothing is written.
    EXPECT_EQ(stores.state(), data::DatasetState::Insert);
    EXPECT_EQ(Focused(*w), kNewRow);
    const bool numberKept = c.errors[0] != QStringLiteral("Store No must be a whole number from 0 to 9999; 10000 is not");
    EXPECT_EQ(typedNo, numberKept ? c.estNo : QString());
    EXPECT_EQ(Groups(*w).size(), 2u);
    QTest::keyClick(w->ESTBcxGrid, Qt::Key_Escape);
    EXPECT_EQ(stores.state(), data::DatasetState::Browse);
    EXPECT_EQ(At(*w, kNewRow).siblingAtColumn(Column(*w, QStringLiteral("EST_NO"))).data().toString(), QString());
    LeaveRow(*w, 1);
    EXPECT_TRUE(w->close());
    EXPECT_EQ(StoredRows(), before);
    EXPECT_EQ(prompts.errors.size(), c.errors.size());
  }

  // A store typed with no company meets the headquarters list: "&Add All Stores" adds its row
  // under the real company and says so; the typed row and its reference stay.
  prompts.errors.clear();
  auto w = OpenWindow();
  TypeInto(*w, kNewRow, QStringLiteral("EST_NO"), QStringLiteral("8"));
  TypeInto(*w, kNewRow, QStringLiteral("DREF_NO"), QStringLiteral("15"));
  LeaveRow(*w, 0);
  fs::remove(Hq("ESTBCNFG.DBF"));
  fs::remove(Hq("CENTCNFG.DBF"));
  WriteHeadquarters({{8, 1, "Harbour Eight", "pos\\eight"}});
  w->LoadStoreButton->click();
  std::vector<StoreRow> expected = before;
  expected.push_back({8, 0, "", "", 15});
  expected.push_back({8, 1, "Harbour Eight", "pos\\eight", 0});
  EXPECT_EQ(StoredRows(), expected);
  ASSERT_EQ(prompts.warnings.size(), 1);
  EXPECT_TRUE(prompts.warnings[0].contains(QStringLiteral("Store 8 \"Harbour Eight\" is now under company 1"))) << prompts.warnings[0].toStdString();
  EXPECT_EQ(Groups(*w), (std::vector<GroupShown>{{QString(), {QStringLiteral("8")}},
                                                 {QStringLiteral("North"), {QStringLiteral("1"), QStringLiteral("8")}},
                                                 {QStringLiteral("South"), {QStringLiteral("2")}}}));
  EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join('\n').toStdString();
}

}  // namespace
}  // namespace orv::admin::testing
