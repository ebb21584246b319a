// The Permission levels window driven as the administrator would: ticks set on the tree and
// the lists, buttons clicked, the error box answered by FakePrompts; SECLEVELS.DBF read back
// with dbfread, the companies and branches from the headquarters tables read with dbfread too.
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <functional>

#include "admin/users/sec_levels_window.h"
#include "admin/users/tests/admin_fixture.h"

namespace orv::admin::testing {
namespace {

// The companies and their branches as dbfread reads the headquarters tables, in file order.
struct Company {
  // CEN_NO of a CENTCNFG.DBF row. The test expects it as the UserRole data of the matching
  // top-level tree node.
  int cenNo;
  std::vector<int> branches;  // EST_NO
};

// Built in two passes. First, every CENTCNFG.DBF row becomes a company with an empty branch list.
// Then each ESTBCNFG.DBF row's EST_NO is appended to the company whose CEN_NO it names. A branch
// naming no known company is dropped. A company with no branch row keeps an empty list, as company
// 9 does after PlantChainExtras.
std::vector<Company> ReadCompanies(const Console& c) {
  std::vector<Company> companies;
  for (const QJsonValue& v : ReadRows(c.dir.path() / "CENTCNFG.DBF"))
    companies.push_back({Get(v.toObject(), QStringLiteral("CEN_NO")).toInt(), {}});
  // Branches are appended in ESTBCNFG.DBF file order, which is the child order the tree is
  // expected to show under each company.
  for (const QJsonValue& v : ReadRows(c.dir.path() / "ESTBCNFG.DBF"))
    for (Company& company : companies)
      if (company.cenNo == Get(v.toObject(), QStringLiteral("CEN_NO")).toInt())
        company.branches.push_back(Get(v.toObject(), QStringLiteral("EST_NO")).toInt());
  return companies;
}

// Beside the chain's two companies: a third branch of company 1 (so one branch of it leaves it
// partly ticked), company 9 without branches, and level 5 "Cashiers" that user 3 has.
void PlantChainExtras(Console& c) {
  // Branch 31 under company 1 gives that company at least three branches. A level whose Branches
  // is "31" then leaves company 1 PartiallyChecked, as the later tests expect.
  PlantRow(c.dir.path() / "ESTBCNFG.DBF", {{"EST_NO", 31}, {"CEN_NO", 1}, {"EST_NAME", QStringLiteral("Harbour")}});
  // No ESTBCNFG.DBF row names CEN_NO 9, so its tree node has no children.
  PlantRow(c.dir.path() / "CENTCNFG.DBF", {{"CEN_NO", 9}, {"CEN_NAME", QStringLiteral("Empty Co")}});
}

// Writes one SECLEVELS.DBF row at the path c.Kq gives. accessR holds the report bits and accessRev
// the revenue-centre bits. For example, accessR 3 ticks report items 0 and 1. companies and
// branches are comma lists stored as given.
void PlantLevel(Console& c, int id, const QString& name, qint64 accessR, qint64 accessRev, const QString& companies,
                const QString& branches) {
  PlantRow(c.Kq("SECLEVELS.DBF"), {{"ID", id},
                                   {"NAME", name},
                                   {"ACCESS_R", accessR},
                                   {"ACCESS_REV", accessRev},
                                   {"Companies", companies},
                                   {"Branches", branches}});
}

// selectAll first so the keys replace the edit's text, such as the name of the level shown before
// New, instead of being appended to it.
void TypeName(TfrmSecurityLevels& w, const QString& text) {
  w.editName()->selectAll();
  QTest::keyClicks(w.editName(), text);
}

// Positions of fully Checked items only; a PartiallyChecked item is not counted.
std::vector<int> Ticked(const QListWidget* list) {
  std::vector<int> at;
  for (int i = 0; i < list->count(); ++i)
    if (list->item(i)->checkState() == Qt::Checked) at.push_back(i);
  return at;
}

// The number and tick of every tree node, in tree order.
std::vector<std::pair<int, Qt::CheckState>> TreeTicks(const QTreeWidget* tree) {
  std::vector<std::pair<int, Qt::CheckState>> ticks;
  // The iterator needs a non-const tree. It walks in tree order, so each company comes right
  // before its branches.
  for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it)
    ticks.emplace_back((*it)->data(0, Qt::UserRole).toInt(), (*it)->checkState(0));
  return ticks;
}

// A company and a branch may carry the same number, so `branch` chooses by parent: nodes without a
// parent are companies.
QTreeWidgetItem* Node(const QTreeWidget* tree, int number, bool branch) {
  for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it)
    if ((*it)->data(0, Qt::UserRole).toInt() == number && ((*it)->parent() != nullptr) == branch) return *it;
  // ADD_FAILURE records the failure without leaving the function, which must still return a value.
  ADD_FAILURE() << (branch ? "no branch node " : "no company node ") << number;
  return nullptr;
}

// True when any tree node is Checked or PartiallyChecked, or when any item of either list is
// Checked.
bool AnyTick(const TfrmSecurityLevels& w) {
  for (const auto& [number, tick] : TreeTicks(w.CompainesRzCheckTree()))
    if (tick != Qt::Unchecked) return true;
  return !Ticked(w.RevCenterscxCheckListBox()).empty() || !Ticked(w.cxDBCheckListBox()).empty();
}

// Comma list without spaces, the form Companies and Branches are compared in. An empty vector
// gives an empty string, matching an empty field.
QString Joined(const std::vector<int>& numbers) {
  QStringList parts;
  for (int n : numbers) parts << QString::number(n);
  return parts.join(QLatin1Char(','));
}

// Checks the titles with their exact spaces, the three grid columns, the 19 report items, the
// revenue centres in session order, and a tree that mirrors the headquarters tables.
TEST(SecLevelsWindow, WindowListsTheReportsRevenueCentresAndTheCompaniesTreeOfTheChain) {
  auto c = StartedConsole(PlantChainExtras);
  TfrmSecurityLevels w(*c->dm, c->prompts);
  EXPECT_EQ(w.windowTitle(), QStringLiteral("User Permissions Level"));
  EXPECT_EQ(w.pages()->tabText(0), QStringLiteral("Companies and Branches "));
  EXPECT_EQ(w.pages()->tabText(1), QStringLiteral(" Revenue Centers And Reports "));
  const QAbstractItemModel* m = w.grid()->model();
  ASSERT_EQ(m->columnCount(), 3);
  EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral(" Name"));

  // 19 items, one for each of ACCESS_R bits 0 to 18.
  ASSERT_EQ(w.cxDBCheckListBox()->count(), 19);
  EXPECT_EQ(w.cxDBCheckListBox()->item(0)->text(), QStringLiteral("Branch Sales Summary"));
  EXPECT_EQ(w.cxDBCheckListBox()->item(15)->text(), QStringLiteral("Item sales per revenue center "));
  EXPECT_EQ(w.cxDBCheckListBox()->item(18)->text(), QStringLiteral("Delivery Charge per resturant"));

  ASSERT_FALSE(c->state.VarrRevCenters.empty());
  // One list item per session revenue centre, named in the same order.
  ASSERT_EQ(w.RevCenterscxCheckListBox()->count(), static_cast<int>(c->state.VarrRevCenters.size()));
  for (int i = 0; i < w.RevCenterscxCheckListBox()->count(); ++i)
    EXPECT_EQ(w.RevCenterscxCheckListBox()->item(i)->text(), c->state.VarrRevCenters[static_cast<size_t>(i)].Name);

  const std::vector<Company> companies = ReadCompanies(*c);
  // One top-level node per CENTCNFG.DBF row, including company 9, which has no branches.
  ASSERT_EQ(w.CompainesRzCheckTree()->topLevelItemCount(), static_cast<int>(companies.size()));
  for (int i = 0; i < static_cast<int>(companies.size()); ++i) {
    const QTreeWidgetItem* node = w.CompainesRzCheckTree()->topLevelItem(i);
    EXPECT_EQ(node->data(0, Qt::UserRole).toInt(), companies[static_cast<size_t>(i)].cenNo);
    ASSERT_EQ(node->childCount(), static_cast<int>(companies[static_cast<size_t>(i)].branches.size()));
    for (int b = 0; b < node->childCount(); ++b)
      EXPECT_EQ(node->child(b)->data(0, Qt::UserRole).toInt(), companies[static_cast<size_t>(i)].branches[static_cast<size_t>(b)]);
  }
  // An empty error box shows that no FormCreate step failed.
  EXPECT_TRUE(c->prompts.errors.isEmpty()) << c->prompts.errors.join(QStringLiteral("; ")).toStdString();
}

// Ticks made on a new level and what the saved row must then hold.
struct TickCase {
  // Names the SCOPED_TRACE, and its first 30 characters are typed as the level's name.
  const char* what;
  std::vector<int> reports;         // report items ticked
  std::vector<int> revenueCentres;  // revenue-centre items ticked (positions)
  std::vector<int> branchNodes;     // EST_NO of branch nodes ticked
  std::vector<int> companyNodes;    // CEN_NO of company nodes ticked
  std::vector<int> companies;       // expected Companies
  std::vector<int> branches;        // expected Branches
};

// For each case: New, clear the tree, tick, Save, and compare the written row with sums worked out
// here. Then focus level 1 and the new row again to see that the ticks are reloaded from the row.
TEST(SecLevelsWindow, TicksBecomeTheLevelsMasksAndListsAndComeBackWhenTheRowIsFocusedAgain) {
  auto c = StartedConsole([](Console& k) {
    PlantChainExtras(k);
    PlantLevel(k, 1, QStringLiteral("Floor"), 3, 0, QStringLiteral("1"), QStringLiteral("31"));
  });
  const std::vector<Company> chain = ReadCompanies(*c);
  // At least the chain's two companies plus the planted company 9.
  ASSERT_GE(chain.size(), 3u);
  ASSERT_EQ(chain[0].cenNo, 1);
  ASSERT_GE(chain[0].branches.size(), 2u);
  const int first = chain[0].branches[0];
  // Includes the planted branch 31, so ticking company 1 must write all of its branches.
  const std::vector<int> allOfCompany1 = chain[0].branches;
  std::vector<int> everyBranch;
  for (const Company& co : chain) everyBranch.insert(everyBranch.end(), co.branches.begin(), co.branches.end());
  // withBranches leaves out company 9, because a ticked company without branches must not appear
  // in Companies.
  std::vector<int> withBranches, allCompanies;
  for (const Company& co : chain) {
    allCompanies.push_back(co.cenNo);
    if (!co.branches.empty()) withBranches.push_back(co.cenNo);
  }
  std::vector<int> allReports(19);
  for (int i = 0; i < 19; ++i) allReports[static_cast<size_t>(i)] = i;
  // Index of the last revenue-centre item. It must be at least 1 so that items 0 and lastRc are
  // two different centres.
  const int lastRc = static_cast<int>(c->state.VarrRevCenters.size()) - 1;
  ASSERT_GE(lastRc, 1);

  // Case 2 ticks only `first`, so Companies is "1" and Branches is that one EST_NO. Case 3 ticks
  // company 1, which ticks all of its branches.
  const std::vector<TickCase> cases = {
      {"nothing", {}, {}, {}, {}, {}, {}},
      {"one branch leaves its company partly ticked", {0, 5}, {0}, {first}, {}, {1}, {first}},
      {"a company node ticks all its branches", {18}, {lastRc}, {}, {1}, {1}, allOfCompany1},
      {"everything, the company without branches too", allReports, {0, lastRc}, {}, allCompanies, withBranches, everyBranch},
  };
  // One window serves all cases. New IDs start at 2 because level 1 was planted.
  TfrmSecurityLevels w(*c->dm, c->prompts);
  int nextId = 2;
  for (const TickCase& k : cases) {
    SCOPED_TRACE(k.what);
    // New must put tblSecLevels into editing before any tick can count.
    w.buttons().New->click();
    ASSERT_TRUE(c->dm->tblSecLevels.editing());
    // The new level starts with the shown level's branches; each case starts from none.
    for (QTreeWidgetItemIterator it(w.CompainesRzCheckTree()); *it; ++it) (*it)->setCheckState(0, Qt::Unchecked);
    TypeName(w, QString::fromLatin1(k.what).left(30));
    for (int i : k.reports) w.cxDBCheckListBox()->item(i)->setCheckState(Qt::Checked);
    for (int i : k.revenueCentres) w.RevCenterscxCheckListBox()->item(i)->setCheckState(Qt::Checked);
    // Branch ticks are set before company ticks. In the last case, ticking every company then
    // covers every branch anyway.
    for (int est : k.branchNodes) Node(w.CompainesRzCheckTree(), est, true)->setCheckState(0, Qt::Checked);
    for (int cen : k.companyNodes) Node(w.CompainesRzCheckTree(), cen, false)->setCheckState(0, Qt::Checked);
    w.buttons().Save->click();
    ASSERT_TRUE(c->prompts.errors.isEmpty()) << c->prompts.errors.join(QStringLiteral("; ")).toStdString();

    qint64 accessR = 0, accessRev = 0;
    // ACCESS_R is the sum of 2^i over the ticked items. For example, reports {0, 5} give 1 + 32 =
    // 33.
    for (int i : k.reports) accessR += qint64{1} << i;
    // ACCESS_REV uses each item's RevCenter number, not its position. An item at position 0 whose
    // RevCenter is 2 adds 4.
    for (int i : k.revenueCentres) accessRev += qint64{1} << c->state.VarrRevCenters[static_cast<size_t>(i)].RevCenter;
    const QJsonObject row = RowWithId(ReadRows(c->Kq("SECLEVELS.DBF")), nextId);
    ASSERT_FALSE(row.isEmpty()) << "level " << nextId;
    // The numeric field is read back as a JSON double and cast before comparing.
    EXPECT_EQ(static_cast<qint64>(Get(row, QStringLiteral("ACCESS_R")).toDouble()), accessR);
    EXPECT_EQ(static_cast<qint64>(Get(row, QStringLiteral("ACCESS_REV")).toDouble()), accessRev);
    EXPECT_EQ(Get(row, QStringLiteral("Companies")).toString(), Joined(k.companies));
    EXPECT_EQ(Get(row, QStringLiteral("Branches")).toString(), Joined(k.branches));

    // Away to level 1 and back: the ticks shown are the row's.
    Focus(w, 1);
    EXPECT_EQ(Ticked(w.cxDBCheckListBox()), (std::vector<int>{0, 1}));
    EXPECT_TRUE(Ticked(w.RevCenterscxCheckListBox()).empty());
    EXPECT_EQ(Node(w.CompainesRzCheckTree(), 31, true)->checkState(0), Qt::Checked);
    EXPECT_EQ(Node(w.CompainesRzCheckTree(), 1, false)->checkState(0), Qt::PartiallyChecked);
    Focus(w, nextId);
    EXPECT_EQ(Ticked(w.cxDBCheckListBox()), k.reports);
    EXPECT_EQ(Ticked(w.RevCenterscxCheckListBox()), k.revenueCentres);
    // Each node is looked up by its number alone, taking the first match in tree order, to tell
    // branches, companies with branches and companies without branches apart.
    for (const auto& [number, tick] : TreeTicks(w.CompainesRzCheckTree())) {
      const QTreeWidgetItem* node = nullptr;
      for (QTreeWidgetItemIterator it(w.CompainesRzCheckTree()); *it && !node; ++it)
        if ((*it)->data(0, Qt::UserRole).toInt() == number) node = *it;
      const bool isBranch = node && node->parent();
      if (isBranch) {
        const bool named = std::find(k.branches.begin(), k.branches.end(), number) != k.branches.end();
        EXPECT_EQ(tick, named ? Qt::Checked : Qt::Unchecked) << "branch " << number;
      } else if (node && node->childCount() > 0) {
        const bool named = std::find(k.companies.begin(), k.companies.end(), number) != k.companies.end();
        EXPECT_EQ(tick != Qt::Unchecked, named) << "company " << number;
      } else {
        // A company without branches shows no tick even in the case that ticked it, because it is
        // never written to Companies.
        EXPECT_EQ(tick, Qt::Unchecked) << "company without branches " << number;
      }
    }
    ++nextId;
  }
}

TEST(SecLevelsWindow, NewLevelKeepsTheShownBranchesTicksNoReportAndCancelShowsTheRowsTicksAgain) {
  // The first start loaded the revenue centres: level 5 names the first of them.
  auto c = StartedConsole([](Console& k) {
    PlantChainExtras(k);
    // ACCESS_R 5 = 1 + 4, which ticks report items 0 and 2. The single ACCESS_REV bit at the first
    // centre's RevCenter ticks list item 0.
    PlantLevel(k, 5, QStringLiteral("Cashiers"), 5, qint64{1} << k.state.VarrRevCenters.at(0).RevCenter, QStringLiteral("1"),
               QStringLiteral("31"));
  });
  // A snapshot of the file, compared at the end to show that neither Cancel wrote anything.
  const QJsonArray before = ReadRows(c->Kq("SECLEVELS.DBF"));

  TfrmSecurityLevels w(*c->dm, c->prompts);
  // The ticks level 5's row must produce, checked after focusing it and after each Cancel.
  const auto rowsTicks = [&] {
    EXPECT_EQ(Ticked(w.cxDBCheckListBox()), (std::vector<int>{0, 2}));
    EXPECT_EQ(Ticked(w.RevCenterscxCheckListBox()), std::vector<int>{0});
    EXPECT_EQ(Node(w.CompainesRzCheckTree(), 31, true)->checkState(0), Qt::Checked);
    EXPECT_EQ(Node(w.CompainesRzCheckTree(), 1, false)->checkState(0), Qt::PartiallyChecked);
  };
  Focus(w, 5);
  rowsTicks();
  // Browsing: the ticks cannot be changed.
  EXPECT_FALSE(w.cxDBCheckListBox()->item(1)->flags() & Qt::ItemIsUserCheckable);
  EXPECT_FALSE(Node(w.CompainesRzCheckTree(), 1, false)->flags() & Qt::ItemIsUserCheckable);
  EXPECT_FALSE(w.RevCenterscxCheckListBox()->item(0)->flags() & Qt::ItemIsUserCheckable);

  // New clears the reports and revenue centres but keeps the tree ticks of the level shown.
  w.buttons().New->click();
  EXPECT_TRUE(Ticked(w.cxDBCheckListBox()).empty()) << "a new level starts with no report";
  EXPECT_TRUE(Ticked(w.RevCenterscxCheckListBox()).empty()) << "a new level starts with no revenue centre";
  EXPECT_EQ(Node(w.CompainesRzCheckTree(), 31, true)->checkState(0), Qt::Checked) << "the shown level's branch stays";
  EXPECT_EQ(Node(w.CompainesRzCheckTree(), 1, false)->checkState(0), Qt::PartiallyChecked);
  // Editing makes the items checkable again.
  EXPECT_TRUE(w.cxDBCheckListBox()->item(1)->flags() & Qt::ItemIsUserCheckable);
  w.buttons().Cancel->click();
  rowsTicks();

  // Every control is changed under Edit, then Cancel must bring back the row's ticks and the
  // read-only flags.
  w.buttons().Edit->click();
  w.cxDBCheckListBox()->item(7)->setCheckState(Qt::Checked);
  w.RevCenterscxCheckListBox()->item(0)->setCheckState(Qt::Unchecked);
  Node(w.CompainesRzCheckTree(), 2, false)->setCheckState(0, Qt::Checked);
  Node(w.CompainesRzCheckTree(), 31, true)->setCheckState(0, Qt::Unchecked);
  w.buttons().Cancel->click();
  rowsTicks();
  EXPECT_FALSE(w.cxDBCheckListBox()->item(1)->flags() & Qt::ItemIsUserCheckable);
  EXPECT_EQ(ReadRows(c->Kq("SECLEVELS.DBF")), before);
  EXPECT_TRUE(c->prompts.errors.isEmpty()) << c->prompts.errors.join(QStringLiteral("; ")).toStdString();
}

// Making the tick lists read-only changes their items' flags, which the lists report as an
// item change: that is no tick of the user's and must not start an edit — on an empty table it
// appended a hidden row that "New Access Level" then posted without a name.
TEST(SecLevelsWindow, BuildingTheWindowStartsNoEditAndTheFirstLevelCanBeCreated) {
  // newId is the ID the saved row must get: 1 on an empty table, 6 when level 5 is the only row.
  struct Case {
    const char* name;
    bool withLevel;
    int newId;
  };
  for (const Case& k : {Case{"empty table", false, 1}, Case{"a level present", true, 6}}) {
    SCOPED_TRACE(k.name);
    auto c = StartedConsole([&](Console& console) {
      if (k.withLevel) PlantLevel(console, 5, QStringLiteral("Cashiers"), 5, 0, QStringLiteral("1"), QStringLiteral("31"));
    });
    const QJsonArray before = ReadRows(c->Kq("SECLEVELS.DBF"));
    TfrmSecurityLevels w(*c->dm, c->prompts);
    // The window is shown before the state check, so the lists are live.
    w.show();
    EXPECT_EQ(c->dm->tblSecLevels.state(), data::DatasetState::Browse);
    EXPECT_TRUE(w.buttons().New->isEnabled());
    EXPECT_FALSE(w.buttons().Save->isEnabled());
    EXPECT_FALSE(w.editName()->isEnabled());
    // The file is compared after building, so any row appended while the window was built would be
    // caught.
    EXPECT_EQ(ReadRows(c->Kq("SECLEVELS.DBF")), before);

    w.buttons().New->click();
    ASSERT_TRUE(c->prompts.errors.isEmpty()) << c->prompts.errors.join(QStringLiteral("; ")).toStdString();
    EXPECT_TRUE(w.editName()->isEnabled());
    // Only a first level on an empty table must start untouched. With a level present, the tree
    // may keep that level's branches.
    EXPECT_FALSE(AnyTick(w) && !k.withLevel) << "a first level starts with nothing ticked";
    TypeName(w, QStringLiteral("Floor"));
    w.cxDBCheckListBox()->item(0)->setCheckState(Qt::Checked);
    w.buttons().Save->click();
    ASSERT_TRUE(c->prompts.errors.isEmpty()) << c->prompts.errors.join(QStringLiteral("; ")).toStdString();

    const QJsonArray after = ReadRows(c->Kq("SECLEVELS.DBF"));
    ASSERT_EQ(after.size(), before.size() + 1);
    const QJsonObject added = RowWithId(after, k.newId);
    EXPECT_EQ(Get(added, QStringLiteral("NAME")).toString(), QStringLiteral("Floor"));
    // Only report item 0 was ticked, so ACCESS_R is 2^0 = 1.
    EXPECT_EQ(Get(added, QStringLiteral("ACCESS_R")).toInteger(), 1);
    if (k.withLevel) EXPECT_EQ(RowWithId(after, 5), RowWithId(before, 5)) << "the level shown was not touched";
  }
}

TEST(SecLevelsWindow, ListThatDoesNotFitItsFieldIsRefusedAndNothingIsWritten) {
  struct Case {
    const char* what;
    std::function<void(Console&)> plant;
    QString field;
    QString width;
  };
  const Case cases[] = {
      {"seventeen more companies",
       [](Console& k) {
         // Adds 17 companies numbered 1001 to 1017. Their numbers alone take 17 × 4 digits plus 16
         // commas = 84 characters, which is already over the 80 the Companies field holds.
         for (int i = 0; i < 17; ++i) {
           PlantRow(k.dir.path() / "CENTCNFG.DBF", {{"CEN_NO", 1001 + i}, {"CEN_NAME", QStringLiteral("Co %1").arg(i)}});
           PlantRow(k.dir.path() / "ESTBCNFG.DBF",
                    {{"EST_NO", 2001 + i}, {"CEN_NO", 1001 + i}, {"EST_NAME", QStringLiteral("Br %1").arg(i)}});
         }
       },
       QStringLiteral("Companies"), QStringLiteral("holds 80")},
      {"sixty more branches",
       [](Console& k) {
         // 60 branches of company 1 numbered 3001 to 3060 need 60 × 4 + 59 = 299 characters, over
         // the 250 the Branches field holds.
         for (int i = 0; i < 60; ++i)
           PlantRow(k.dir.path() / "ESTBCNFG.DBF", {{"EST_NO", 3001 + i}, {"CEN_NO", 1}, {"EST_NAME", QStringLiteral("Br %1").arg(i)}});
       },
       QStringLiteral("Branches"), QStringLiteral("holds 250")},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    auto c = StartedConsole([&](Console& con) {
      k.plant(con);
      // An empty-listed level 1 serves as the row to edit in the second pass.
      PlantLevel(con, 1, QStringLiteral("Floor"), 1, 0, QString(), QString());
    });
    const QJsonArray before = ReadRows(c->Kq("SECLEVELS.DBF"));
    TfrmSecurityLevels w(*c->dm, c->prompts);
    // Both a new level and an edited level must be refused.
    for (bool newLevel : {true, false}) {
      SCOPED_TRACE(newLevel ? "new level" : "edited level");
      // Errors are cleared on each pass so that the one-message check counts this pass only.
      c->prompts.errors.clear();
      if (newLevel) {
        w.buttons().New->click();
        TypeName(w, QStringLiteral("Everything"));
      } else {
        Focus(w, 1);
        w.buttons().Edit->click();
      }
      // Ticking every top-level node ticks every branch as well, so both lists come out at their
      // longest.
      for (int i = 0; i < w.CompainesRzCheckTree()->topLevelItemCount(); ++i)
        w.CompainesRzCheckTree()->topLevelItem(i)->setCheckState(0, Qt::Checked);
      w.buttons().Save->click();
      ASSERT_EQ(c->prompts.errors.size(), 1);
      const QString& message = c->prompts.errors[0];
      EXPECT_TRUE(message.contains(k.field, Qt::CaseInsensitive)) << message.toStdString();
      EXPECT_TRUE(message.contains(k.width)) << message.toStdString();
      // After the refusal the table stays in editing and Save stays enabled, so the user can
      // untick and try again. The file is unchanged.
      EXPECT_TRUE(c->dm->tblSecLevels.editing());
      EXPECT_TRUE(w.buttons().Save->isEnabled());
      EXPECT_EQ(ReadRows(c->Kq("SECLEVELS.DBF")), before);
      // Cancel returns to browsing so the next pass starts from the same state.
      w.buttons().Cancel->click();
    }
  }
}

TEST(SecLevelsWindow, SaveAndDeleteShowTheTablesMessages) {
  struct Case {
    const char* what;
    std::function<void(TfrmSecurityLevels&)> act;
    QString error;
    std::vector<int> idsLeft;
  };
  // All three cases start from levels 5 and 6. Level 5 is held by agent 3.
  const std::vector<Case> cases = {
      {"save without a name",
       [](TfrmSecurityLevels& w) {
         w.buttons().New->click();
         // Saving with an empty name gives the name message and writes no row, so levels 5 and 6
         // remain.
         w.buttons().Save->click();
       },
       QStringLiteral("Must Enter Security Level Name"), {5, 6}},
      {"delete a level a user has",
       [](TfrmSecurityLevels& w) {
         Focus(w, 5);
         w.buttons().Delete->click();
       },
       QStringLiteral("Cannot Delete Security Level Assigned to User"), {5, 6}},
      {"delete a level nobody has",
       [](TfrmSecurityLevels& w) {
         Focus(w, 6);
         // Deleting an unassigned level removes it without asking any question, leaving only level
         // 5.
         w.buttons().Delete->click();
       },
       {}, {5}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    auto c = StartedConsole([](Console& con) {
      PlantLevel(con, 5, QStringLiteral("Cashiers"), 1, 0, QString(), QString());
      PlantLevel(con, 6, QStringLiteral("Unused"), 1, 0, QString(), QString());
      // The AGENTS.DBF row with LEVEL 5 is what makes level 5 count as assigned.
      PlantRow(con.Kq("AGENTS.DBF"), {{"ID", 3}, {"NAME", QStringLiteral("Hala")}, {"LEVEL", 5}, {"ACTIVE", true}});
    });
    TfrmSecurityLevels w(*c->dm, c->prompts);
    k.act(w);
    if (k.error.isEmpty()) EXPECT_TRUE(c->prompts.errors.isEmpty()) << c->prompts.errors.join(QStringLiteral("; ")).toStdString();
    else EXPECT_EQ(c->prompts.errors, QStringList{k.error});
    EXPECT_TRUE(c->prompts.questions.isEmpty());
    std::vector<int> ids;
    for (const QJsonValue& v : ReadRows(c->Kq("SECLEVELS.DBF"))) ids.push_back(Get(v.toObject(), QStringLiteral("ID")).toInt());
    EXPECT_EQ(ids, k.idsLeft);
    // The grid's row count follows the table after each action.
    EXPECT_EQ(w.grid()->model()->rowCount(), static_cast<int>(k.idsLeft.size()));
  }
}

TEST(SecLevelsWindow, TypingInTheSearchEditFocusesTheFirstMatchingLevel) {
  auto c = StartedConsole([](Console& k) {
    PlantLevel(k, 5, QStringLiteral("Cashiers"), 1, 0, QString(), QString());
    PlantLevel(k, 6, QStringLiteral("Managers"), 1, 0, QString(), QString());
  });
  TfrmSecurityLevels w(*c->dm, c->prompts);
  framework::GridSearchBar* bar = w.searchBar();
  // Searches column 1, the " Name" column of the grid.
  bar->Choose(1);
  // "Man" first matches Managers. The grid's current row, tblSecLevels' record and the name edit
  // all move to level 6.
  QTest::keyClicks(bar->edit(), QStringLiteral("Man"));
  ASSERT_TRUE(w.grid()->currentIndex().isValid());
  EXPECT_EQ(Cell(w.grid(), w.grid()->currentIndex().row(), 0).toInt(), 6);
  EXPECT_EQ(c->dm->tblSecLevels.FieldByName(QStringLiteral("ID")).AsInteger(), 6);
  EXPECT_EQ(w.editName()->text(), QStringLiteral("Managers"));
  // "Manxx" matches nothing, so no row stays current and the search edit turns to its not-found
  // colour.
  QTest::keyClicks(bar->edit(), QStringLiteral("xx"));
  EXPECT_FALSE(w.grid()->currentIndex().isValid());
  EXPECT_TRUE(SearchIsRed(bar));
}

}  // namespace
}  // namespace orv::admin::testing
