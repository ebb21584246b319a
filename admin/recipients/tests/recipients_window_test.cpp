// The recipients window driven offscreen as a user would: recipients and groups written through
// its editors, buttons and navigator, read back with python3-dbfread and by the mail engine's
// own recipient lookup.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QHeaderView>
#include <QJsonArray>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>
#include <QtTest/QTest>
#include <map>
#include <memory>
#include <set>

#include "admin/recipients/record_navigator.h"
#include "admin/recipients/recipients_window.h"
#include "engine/recipients.h"
#include "framework/grid_search_bar.h"
#include "store/tests/store_fixture.h"
#include "testsupport/fake_prompts.h"
#include "testsupport/qt_print.h"

namespace orv::admin {
namespace {

namespace fs = std::filesystem;
using Nav = RecordNavigator;

class RecipientsWindowTest : public ::testing::Test {
 protected:
  void Open() {
    window.reset();
    window = std::make_unique<TfrmRecipientGroups>(*store.dm, prompts);
    window->show();
  }

  // ---- the user's steps ----
  void ToRecipients() { window->RzPageControl1()->setCurrentIndex(TfrmRecipientGroups::RecipientsPage); }
  void ToGroups() { window->RzPageControl1()->setCurrentIndex(TfrmRecipientGroups::GroupsPage); }
  void Press(Nav::Button b) { window->ReciptientcxDBNavigator()->button(b)->click(); }
  // Insert, type name and e-mail address, post (on the "Recipients" tab).
  void AddRecipient(const QString& name, const QString& email) {
    Press(Nav::Insert);
    QTest::keyClicks(window->editRecipientName(), name);
    QTest::keyClicks(window->editRecipientEmail(), email);
    Press(Nav::Post);
  }
  static QString Email(const QString& name) { return name.toLower() + QStringLiteral("@example.com"); }
  // On the "Recipients" tab, one recipient per name (IDs 1, 2, ... as the data module gives
  // them), then back to the groups.
  void AddRecipients(const QStringList& names) {
    ToRecipients();
    for (const QString& n : names) AddRecipient(n, Email(n));
    ToGroups();
  }
  void Tick(const QString& name, bool on = true) {
    QListWidgetItem* item = Item(name);
    ASSERT_TRUE(item) << name.toStdString();
    ASSERT_TRUE(item->flags() & Qt::ItemIsUserCheckable) << "the tick list is read-only";
    item->setCheckState(on ? Qt::Checked : Qt::Unchecked);
  }
  // "Add New Group", its name, its ticks, "Save".
  void AddGroup(const QString& name, const QStringList& members) {
    window->btnNew()->click();
    QTest::keyClicks(window->editGroupName(), name);
    for (const QString& m : members) Tick(m);
    window->btnSave()->click();
  }
  // Focuses the groups grid's row showing group `name`.
  void FocusGroup(const QString& name) {
    QAbstractItemModel* m = window->GroupsGrid()->model();
    for (int r = 0; r < m->rowCount(); ++r)
      if (m->index(r, 1).data().toString().trimmed() == name) return window->GroupsGrid()->setCurrentIndex(m->index(r, 1));
    FAIL() << "no group " << name.toStdString();
  }

  // ---- what the window shows ----
  QListWidgetItem* Item(const QString& name) const {
    QListWidget* list = window->RecipientcxCheckListBox();
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->text().startsWith(name)) return list->item(i);
    return nullptr;
  }
  QStringList Ticked() const {
    QStringList out;
    QListWidget* list = window->RecipientcxCheckListBox();
    for (int i = 0; i < list->count(); ++i)
      if (list->item(i)->checkState() == Qt::Checked) out << list->item(i)->text();
    return out;
  }
  QStringList Column(QTableView* view, int column) const {
    QStringList out;
    for (int r = 0; r < view->model()->rowCount(); ++r) out << view->model()->index(r, column).data().toString().trimmed();
    return out;
  }

  // ---- what python3-dbfread reads ----
  QJsonArray Rows(const char* file) const {
    return store::testing::DbfReadPeer({store.Kq(file)})[QLatin1String(file)].toObject()[QLatin1String("records")].toArray();
  }
  // GUSERS of every group by name.
  std::map<QString, qint64> Masks() const {
    std::map<QString, qint64> out;
    for (const auto& v : Rows("RecipientGroups.DBF"))
      out[v.toObject()[QLatin1String("NAME")].toString()] = v.toObject()[QLatin1String("GUSERS")].toInteger();
    return out;
  }
  void PlantRecipient(int id, const QString& name) {
    store::testing::PlantRow(store.Kq("Recipients.DBF"), {{"ID", id}, {"NAME", name}, {"EMAIL", Email(name)}});
  }

  store::testing::Store store;
  testsupport::FakePrompts prompts;
  std::unique_ptr<TfrmRecipientGroups> window;
};

TEST_F(RecipientsWindowTest, OpensOnTheGroupsWithItsCaptions) {
  Open();
  EXPECT_EQ(window->windowTitle(), QStringLiteral("frmRecipient"));
  QTabWidget* pages = window->RzPageControl1();
  EXPECT_EQ(pages->currentIndex(), TfrmRecipientGroups::GroupsPage);
  EXPECT_EQ(pages->tabText(0), QStringLiteral("Recipients Groups"));
  EXPECT_EQ(pages->tabText(1), QStringLiteral("Recipients"));
  QAbstractItemModel* groups = window->GroupsGrid()->model();
  QStringList titles;
  for (int c = 0; c < groups->columnCount(); ++c) titles << groups->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(titles, (QStringList{"Group ID", "Group Name", "GUSERS", "Active"}));
  EXPECT_EQ(window->GroupsGrid()->horizontalHeader()->visualIndex(3), 2);  // "Active" shown before the mask
  EXPECT_EQ(window->searchBar()->columnsButton()->text(), QStringLiteral("By Group ID"));
  EXPECT_EQ(window->btnEdit()->text(), QStringLiteral("&Edit Group Info"));
  EXPECT_EQ(window->btnSave()->text(), QStringLiteral("&Save Group Modifications"));
  EXPECT_EQ(window->btnDelete()->text(), QStringLiteral("&Delete Group"));
  EXPECT_EQ(window->btnCancel()->text(), QStringLiteral("Cance&l Modifications"));
  // An empty table: only "Add New Group".
  EXPECT_TRUE(window->btnNew()->isEnabled());
  for (QPushButton* b : {window->btnEdit(), window->btnSave(), window->btnDelete(), window->btnCancel()}) EXPECT_FALSE(b->isEnabled());
  ToRecipients();
  QAbstractItemModel* recipients = window->cxGrid1()->model();
  titles.clear();
  for (int c = 0; c < recipients->columnCount(); ++c) titles << recipients->headerData(c, Qt::Horizontal).toString();
  EXPECT_EQ(titles, (QStringList{"ID", "Recipient Name", "EMAIL"}));
}

// Add, edit and delete on the "Recipients" tab, each with the data module's messages.
TEST_F(RecipientsWindowTest, RecipientsAreAddedEditedAndDeletedWithTheirMessages) {
  struct Case {
    QString name, email;
    QString error;  // "" when the row is stored
  } cases[] = {
      {"Ann Lee", "ann@example.com", ""},
      {"", "nobody@example.com", "Please Enter Recipient Name"},
      {"Bob Roe", "", "Please Enter Recipient EMAIL"},
      {"", "", "Please Enter Recipient Name"},
      {"   ", "x@example.com", "Please Enter Recipient Name"},
      {"Bob Roe", "bob@example.com", ""},
  };
  Open();
  ToRecipients();
  QStringList stored;  // names the file holds, in order
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name.toStdString() + " / " + c.email.toStdString());
    prompts.errors.clear();
    AddRecipient(c.name, c.email);
    if (c.error.isEmpty()) {
      EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join("|").toStdString();
      stored << c.name;
    } else {
      EXPECT_EQ(prompts.errors, QStringList{c.error});
      // The row stays being written, so the user can correct it; here the user gives up.
      EXPECT_TRUE(window->ReciptientcxDBNavigator()->button(Nav::Post)->isEnabled());
      EXPECT_TRUE(store.dm->tblRecipients.editing());
      Press(Nav::Cancel);
    }
    const QJsonArray rows = Rows("Recipients.DBF");
    ASSERT_EQ(rows.size(), stored.size());
    for (int i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].toObject()["ID"].toInt(), i + 1);
      EXPECT_EQ(rows[i].toObject()["NAME"].toString(), stored[i]);
    }
    EXPECT_EQ(Column(window->cxGrid1(), 1), stored);
  }
  EXPECT_EQ(Rows("Recipients.DBF")[1].toObject()["EMAIL"].toString(), QStringLiteral("bob@example.com"));

  // Editing in place and through the form; a refused edit; a delete without a question.
  prompts.errors.clear();
  QAbstractItemModel* grid = window->cxGrid1()->model();
  window->cxGrid1()->setCurrentIndex(grid->index(0, 1));
  ASSERT_TRUE(grid->setData(grid->index(0, 1), QStringLiteral("Ann Lee-Smith")));
  Press(Nav::Post);
  window->cxGrid1()->setCurrentIndex(grid->index(1, 2));
  window->editRecipientEmail()->selectAll();
  QTest::keyClick(window->editRecipientEmail(), Qt::Key_Backspace);
  Press(Nav::Post);
  EXPECT_EQ(prompts.errors, QStringList{"Please Enter Recipient EMAIL"});
  Press(Nav::Cancel);
  QJsonArray rows = Rows("Recipients.DBF");
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].toObject()["NAME"].toString(), QStringLiteral("Ann Lee-Smith"));
  EXPECT_EQ(rows[1].toObject()["EMAIL"].toString(), QStringLiteral("bob@example.com"));

  window->cxGrid1()->setCurrentIndex(grid->index(0, 1));
  Press(Nav::Delete);
  EXPECT_TRUE(prompts.questions.isEmpty());
  const QJsonObject file = store::testing::DbfReadPeer({store.Kq("Recipients.DBF")})["Recipients.DBF"].toObject();
  ASSERT_EQ(file["records"].toArray().size(), 1);
  EXPECT_EQ(file["records"].toArray()[0].toObject()["NAME"].toString(), QStringLiteral("Bob Roe"));
  EXPECT_EQ(file["deleted"].toInt(), 0);  // packed
  EXPECT_EQ(Column(window->cxGrid1(), 1), QStringList{"Bob Roe"});
  EXPECT_EQ(prompts.errors.size(), 1) << prompts.errors.join("|").toStdString();
}

TEST_F(RecipientsWindowTest, TheIdColumnIsNotEditedInPlace) {
  Open();
  ToRecipients();
  AddRecipient("Ann Lee", "ann@example.com");
  QTableView* view = window->cxGrid1();
  QAbstractItemDelegate* idDelegate = view->itemDelegateForColumn(0);
  ASSERT_TRUE(idDelegate);
  QStyleOptionViewItem option;
  EXPECT_EQ(idDelegate->createEditor(view->viewport(), option, view->model()->index(0, 0)), nullptr);
  QAbstractItemDelegate* nameDelegate = view->itemDelegateForColumn(1) ? view->itemDelegateForColumn(1) : view->itemDelegate();
  QWidget* editor = nameDelegate->createEditor(view->viewport(), option, view->model()->index(0, 1));
  EXPECT_NE(editor, nullptr);
  delete editor;
}

TEST_F(RecipientsWindowTest, GroupsAreAddedEditedAndDeleted) {
  Open();
  AddRecipients({"Ann", "Bob", "Cyd"});  // IDs 1, 2, 3

  // Typing while browsing changes nothing: the editors wait for "Add New Group" or "Edit".
  QTest::keyClicks(window->editGroupName(), QStringLiteral("typed"));
  EXPECT_FALSE(store.dm->tblRecipientGroups.editing());

  // A group without a name is refused; nothing is written and the group stays being written.
  window->btnNew()->click();
  EXPECT_TRUE(window->btnSave()->isEnabled());
  EXPECT_TRUE(window->btnCancel()->isEnabled());
  EXPECT_FALSE(window->btnEdit()->isEnabled());
  EXPECT_FALSE(window->btnDelete()->isEnabled());
  EXPECT_TRUE(window->btnNew()->isEnabled());
  EXPECT_FALSE(window->searchBar()->isEnabled());
  EXPECT_FALSE(window->RzPageControl1()->isTabEnabled(TfrmRecipientGroups::RecipientsPage));
  Tick("Bob");
  window->btnSave()->click();
  EXPECT_EQ(prompts.errors, QStringList{"Please Enter Recipient Group Name"});
  EXPECT_EQ(Rows("RecipientGroups.DBF").size(), 0);
  EXPECT_TRUE(window->btnSave()->isEnabled());
  QTest::keyClicks(window->editGroupName(), QStringLiteral("Kitchen"));
  window->btnSave()->click();
  EXPECT_EQ(prompts.errors.size(), 1);

  AddGroup("Managers", {"Ann", "Cyd"});
  QJsonArray rows = Rows("RecipientGroups.DBF");
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].toObject()["ID"].toInt(), 1);
  EXPECT_EQ(rows[0].toObject()["NAME"].toString(), QStringLiteral("Kitchen"));
  EXPECT_EQ(rows[0].toObject()["GUSERS"].toInteger(), 4);
  EXPECT_EQ(rows[0].toObject()["ACTIVE"].toBool(), true);
  EXPECT_EQ(rows[1].toObject()["ID"].toInt(), 2);
  EXPECT_EQ(rows[1].toObject()["GUSERS"].toInteger(), 10);
  EXPECT_EQ(Column(window->GroupsGrid(), 1), (QStringList{"Kitchen", "Managers"}));
  // The saved group stays focused with its ticks; the buttons are back to browsing.
  EXPECT_EQ(window->GroupsGrid()->currentIndex().row(), 1);
  EXPECT_EQ(Ticked(), (QStringList{"Ann", "Cyd"}));
  EXPECT_TRUE(window->btnEdit()->isEnabled());
  EXPECT_TRUE(window->btnDelete()->isEnabled());
  EXPECT_FALSE(window->btnSave()->isEnabled());
  EXPECT_FALSE(window->RecipientcxCheckListBox()->item(0)->flags() & Qt::ItemIsUserCheckable);

  // Edit: rename, untick Ann, tick Bob, clear Active.
  FocusGroup("Kitchen");
  EXPECT_EQ(Ticked(), QStringList{"Bob"});
  window->btnEdit()->click();
  window->editGroupName()->selectAll();
  QTest::keyClicks(window->editGroupName(), QStringLiteral("Cooks"));
  Tick("Ann");
  Tick("Bob", false);
  window->checkActive()->click();
  window->btnSave()->click();
  rows = Rows("RecipientGroups.DBF");
  ASSERT_EQ(rows.size(), 2);
  EXPECT_EQ(rows[0].toObject()["NAME"].toString(), QStringLiteral("Cooks"));
  EXPECT_EQ(rows[0].toObject()["GUSERS"].toInteger(), 2);
  EXPECT_EQ(rows[0].toObject()["ACTIVE"].toBool(), false);

  // Cancel drops the ticks made meanwhile along with the edit.
  window->btnEdit()->click();
  Tick("Cyd");
  window->btnCancel()->click();
  EXPECT_EQ(Ticked(), QStringList{"Ann"});
  EXPECT_EQ(Masks()[QStringLiteral("Cooks")], 2);

  // Delete: at once, no question; the table is packed and the next group shown.
  window->btnDelete()->click();
  EXPECT_TRUE(prompts.questions.isEmpty());
  const QJsonObject file = store::testing::DbfReadPeer({store.Kq("RecipientGroups.DBF")})["RecipientGroups.DBF"].toObject();
  ASSERT_EQ(file["records"].toArray().size(), 1);
  EXPECT_EQ(file["records"].toArray()[0].toObject()["NAME"].toString(), QStringLiteral("Managers"));
  EXPECT_EQ(file["deleted"].toInt(), 0);
  EXPECT_EQ(Column(window->GroupsGrid(), 1), QStringList{"Managers"});
  EXPECT_EQ(Ticked(), (QStringList{"Ann", "Cyd"}));
  window->btnDelete()->click();
  EXPECT_EQ(Rows("RecipientGroups.DBF").size(), 0);
  EXPECT_TRUE(Ticked().isEmpty());
  EXPECT_FALSE(window->btnEdit()->isEnabled());
  EXPECT_FALSE(window->btnDelete()->isEnabled());
  EXPECT_EQ(prompts.errors.size(), 1);
}

// "Add New Group" in the middle of an edit ends it as a move would, but with its ticks: saved when
// anything changed, dropped when nothing did.
TEST_F(RecipientsWindowTest, AddNewGroupEndsAPendingEditWithItsTicks) {
  Open();
  AddRecipients({"Ann", "Bob"});
  AddGroup("Desk", {"Ann"});
  window->btnEdit()->click();
  Tick("Bob");
  window->btnNew()->click();
  EXPECT_EQ(Masks()[QStringLiteral("Desk")], 6);
  EXPECT_TRUE(store.dm->tblRecipientGroups.editing());
  EXPECT_TRUE(Ticked().isEmpty());
  window->btnCancel()->click();
  EXPECT_EQ(Ticked(), (QStringList{"Ann", "Bob"}));

  // Nothing changed: the edit is dropped, no second row appears when the new one is cancelled.
  window->btnEdit()->click();
  window->btnNew()->click();
  window->btnCancel()->click();
  EXPECT_EQ(Rows("RecipientGroups.DBF").size(), 1);
  EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join("|").toStdString();
}

// Ticks become GUsers (read back by dbfread) and GUsers becomes the ticks again in a new window.
TEST_F(RecipientsWindowTest, TicksBecomeTheMaskAndBack) {
  Open();
  AddRecipients({"Ann", "Bob", "Cyd", "Dee"});
  struct Case {
    const char* group;
    QStringList members;
    qint64 mask;
  } cases[] = {
      {"None", {}, 0},
      {"Odd", {"Ann", "Cyd"}, 10},  // IDs 1 and 3
      {"Two", {"Bob"}, 4},
      {"All", {"Ann", "Bob", "Cyd", "Dee"}, 30},
      {"Last", {"Dee"}, 16},
  };
  for (const Case& c : cases) AddGroup(c.group, c.members);
  EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join("|").toStdString();
  const std::map<QString, qint64> masks = Masks();
  for (const Case& c : cases) EXPECT_EQ(masks.at(c.group), c.mask) << c.group;

  Open();
  for (const Case& c : {cases[3], cases[1], cases[0], cases[4], cases[2]}) {
    FocusGroup(c.group);
    EXPECT_EQ(Ticked(), c.members) << c.group;
    EXPECT_EQ(window->GroupsGrid()->model()->index(window->GroupsGrid()->currentIndex().row(), 2).data().toLongLong(), c.mask);
  }
  // The session list the window keeps: one element per recipient, the mask of its ID.
  ASSERT_EQ(store.state.VarrRecipients.size(), 4u);
  EXPECT_EQ(store.state.VarrRecipients[2].Name, QStringLiteral("Cyd"));
  EXPECT_EQ(store.state.VarrRecipients[2].RecID, 3);
  EXPECT_EQ(store.state.VarrRecipients[2].ID, 8);
}

// Back from the "Recipients" tab, the focused group shows its members again, so Edit + Save
// keeps them, also after recipients were added or deleted meanwhile.
TEST_F(RecipientsWindowTest, ReturningToTheGroupsKeepsTheFocusedGroupsMembers) {
  Open();
  AddRecipients({"Ann", "Bob", "Cyd"});
  AddGroup("First", {"Bob"});
  AddGroup("Second", {"Ann", "Cyd"});
  FocusGroup("Second");

  struct Step {
    const char* what;
    std::function<void()> onRecipients;
    QStringList shown;  // ticks after the return
    qint64 saved;       // GUsers of "Second" after Edit + Save
  } steps[] = {
      {"a visit only", [] {}, {"Ann", "Cyd"}, 10},
      {"a recipient added", [this] { AddRecipient("Dee", "dee@example.com"); }, {"Ann", "Cyd"}, 10},
      {"a member deleted",
       [this] {
         window->cxGrid1()->setCurrentIndex(window->cxGrid1()->model()->index(0, 1));  // Ann, ID 1
         Press(Nav::Delete);
       },
       {"Cyd"},
       8},
      {"a recipient added in the freed ID", [this] { AddRecipient("Eve", "eve@example.com"); }, {"Cyd"}, 8},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    ToRecipients();
    s.onRecipients();
    ToGroups();
    EXPECT_EQ(Ticked(), s.shown);
    window->btnEdit()->click();
    window->btnSave()->click();
    EXPECT_EQ(Masks()[QStringLiteral("Second")], s.saved);
    EXPECT_EQ(Masks()[QStringLiteral("First")], 4);
  }
  EXPECT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join("|").toStdString();
  // The first group as well, focused after the return.
  ToRecipients();
  ToGroups();
  FocusGroup("First");
  EXPECT_EQ(Ticked(), QStringList{"Bob"});
}

// A mask GUsers cannot hold is refused and nothing is written; a recipient that cannot be a
// member says so in the list.
TEST_F(RecipientsWindowTest, AMaskThatDoesNotFitIsRefused) {
  // An older table: IDs the data module would not give any more.
  PlantRecipient(2, QStringLiteral("Low"));
  PlantRecipient(25, QStringLiteral("High"));
  PlantRecipient(26, QStringLiteral("Top"));
  PlantRecipient(27, QStringLiteral("Over"));
  Open();

  QListWidgetItem* over = Item("Over");
  ASSERT_TRUE(over);
  EXPECT_EQ(over->text(), QStringLiteral("Over (ID 27 cannot be a group member: GUsers holds recipient IDs 0 to 26)"));
  EXPECT_FALSE(over->flags() & Qt::ItemIsEnabled);

  window->btnNew()->click();
  QTest::keyClicks(window->editGroupName(), QStringLiteral("Wide"));
  EXPECT_FALSE(Item("Over")->flags() & Qt::ItemIsUserCheckable);
  Tick("High");
  Tick("Top");
  window->btnSave()->click();
  ASSERT_EQ(prompts.errors.size(), 1);
  EXPECT_EQ(prompts.errors[0], QStringLiteral("The group was not saved: its recipients make the mask 100663296, and GUsers "
                                              "holds 8 digits, up to 99999999. Untick \"Top\" (ID 26)."));
  EXPECT_EQ(Rows("RecipientGroups.DBF").size(), 0);
  EXPECT_TRUE(window->btnSave()->isEnabled());  // still being written, the ticks as they were
  EXPECT_EQ(Ticked(), (QStringList{"High", "Top"}));

  // Taking the advice saves the group with the highest bits that fit.
  Tick("Top", false);
  Tick("Low");
  window->btnSave()->click();
  EXPECT_EQ(prompts.errors.size(), 1);
  EXPECT_EQ(Masks()[QStringLiteral("Wide")], (1 << 25) + 4);

  // An existing group keeps its stored mask when a wider one is refused.
  window->btnEdit()->click();
  Tick("Top");
  window->btnSave()->click();
  EXPECT_EQ(prompts.errors.size(), 2);
  EXPECT_EQ(Masks()[QStringLiteral("Wide")], (1 << 25) + 4);
  window->btnCancel()->click();
  EXPECT_EQ(Ticked(), (QStringList{"Low", "High"}));
}

// A group made in the window is mailed by the engine to exactly the addresses ticked.
TEST_F(RecipientsWindowTest, TheEngineMailsTheGroupAsTicked) {
  PlantRecipient(26, QStringLiteral("Top"));  // the highest ID a group can hold
  Open();
  AddRecipients({"Ann", "Bob", "Cyd", "Dee"});
  struct Case {
    const char* group;
    QStringList members;
  } cases[] = {{"Pair", {"Ann", "Cyd"}}, {"Edges", {"Ann", "Top"}}, {"Empty", {}}, {"Most", {"Bob", "Cyd", "Dee", "Top"}}};
  for (const Case& c : cases) AddGroup(c.group, c.members);
  ASSERT_TRUE(prompts.errors.isEmpty()) << prompts.errors.join("|").toStdString();
  window.reset();  // the console closes the window; the engine reads the files

  for (int id = 1; id <= 4; ++id) {
    const Case& c = cases[id - 1];
    SCOPED_TRACE(c.group);
    const engine::RecipientGroup group = engine::ReadRecipientGroup(*store.dm, id);
    EXPECT_EQ(group.name, QString::fromLatin1(c.group));
    std::set<std::string> mailed, ticked;
    for (const mail::Mailbox& m : engine::GroupRecipients(*store.dm, group.mask)) mailed.insert(m.address);
    for (const QString& m : c.members) ticked.insert(Email(m).toStdString());
    EXPECT_EQ(mailed, ticked);
  }
}

TEST_F(RecipientsWindowTest, SearchFocusesAGroupAndShowsItsMembers) {
  Open();
  AddRecipients({"Ann", "Bob"});
  AddGroup("North", {"Ann"});
  AddGroup("South", {"Bob"});
  AddGroup("Northwest", {"Ann", "Bob"});
  FocusGroup("North");
  framework::GridSearchBar* bar = window->searchBar();
  bar->Choose(1);  // "By Group Name"
  EXPECT_EQ(bar->columnsButton()->text(), QStringLiteral("By Group Name"));
  bar->edit()->setText(QStringLiteral("North"));
  bar->downButton()->click();
  EXPECT_EQ(window->GroupsGrid()->currentIndex().row(), 2);
  EXPECT_EQ(Ticked(), (QStringList{"Ann", "Bob"}));
  window->btnEdit()->click();
  window->btnSave()->click();
  EXPECT_EQ(Masks()[QStringLiteral("Northwest")], 6);
  bar->upButton()->click();
  EXPECT_EQ(window->GroupsGrid()->currentIndex().row(), 0);
  EXPECT_EQ(Ticked(), QStringList{"Ann"});
}

TEST_F(RecipientsWindowTest, ClosingReleasesTheTables) {
  Open();
  ToRecipients();
  EXPECT_TRUE(store.dm->tblRecipients.active());
  EXPECT_TRUE(store.dm->tblRecipientGroups.active());
  window->close();
  EXPECT_FALSE(store.dm->tblRecipients.active());
  EXPECT_FALSE(store.dm->tblRecipientGroups.active());
  EXPECT_FALSE(store.dm->tblRecipientGroupsGrid.active());
}

}  // namespace
}  // namespace orv::admin
