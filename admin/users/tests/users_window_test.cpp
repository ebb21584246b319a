// The Users window driven as the administrator would: buttons clicked, text typed, the error
// box answered by FakePrompts; AGENTS.DBF read back with dbfread.
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSet>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <map>
#include <tuple>

#include "admin/users/tests/admin_fixture.h"
#include "admin/users/users_window.h"
#include "store/password.h"

namespace orv::admin::testing {
namespace {

// A chain whose AGENTS.DBF has, beside users 1 and 2, user 3 "Hala" (level 1, password
// "old") and whose SECLEVELS.DBF has levels 1 "Floor" and 7 "Cashiers".
std::unique_ptr<Console> ConsoleWithUsers(const std::function<void(Console&)>& more = {}) {
  // The rows are planted inside the setup callback given to StartedConsole, and `more` runs after
  // the level rows and user 3, so a test can add users that refer to them.
  return StartedConsole([&](Console& c) {
    PlantRow(c.Kq("SECLEVELS.DBF"), {{"ID", 1}, {"NAME", QStringLiteral("Floor")}});
    PlantRow(c.Kq("SECLEVELS.DBF"), {{"ID", 7}, {"NAME", QStringLiteral("Cashiers")}});
    PlantRow(c.Kq("AGENTS.DBF"), {{"ID", 3},
                                  {"NAME", QStringLiteral("Hala")},
                                  {"PASSWORD", store::HashPassword(QStringLiteral("old"), store::kMinPasswordCost)},
                                  {"LEVEL", 1},
                                  {"ACTIVE", true}});
    if (more) more(c);
  });
}

// Replaces the edit's text as a user would: select everything, then type (or delete).
void Type(QLineEdit* edit, const QString& text) {
  // Focus and select-all make the typed text replace the whole content rather than add to it.
  edit->setFocus();
  edit->selectAll();
  // An empty text has no keys to type, so one Backspace deletes the selection; keyClicks with an
  // empty string would leave the old text in place.
  if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Backspace);
  else QTest::keyClicks(edit, text);
}

void ChooseLevel(TfrmAgents& w, const QString& name) {
  // findText gives -1 when no item matches; the ASSERT then leaves this helper and prints the
  // missing level name.
  const int at = w.cmbLevel()->findText(name);
  ASSERT_GE(at, 0) << name.toStdString();
  w.cmbLevel()->setCurrentIndex(at);
  // Qt emits activated only for a user's pick, not for setCurrentIndex, so the helper emits it
  // itself as a click in the popup would.
  emit w.cmbLevel()->activated(at);
}

QString StoredPassword(const Console& c, int id) {
  // The file is read again on every call, so the value is what was posted, not what the dataset
  // buffer holds.
  return Get(RowWithId(ReadRows(c.Kq("AGENTS.DBF")), id), QStringLiteral("PASSWORD")).toString();
}

TEST(UsersWindow, GridShowsEveryUserWithItsLevelNameAndTheBuiltInUsersTheirOwn) {
  // User 4 has level 9, which no SECLEVELS.DBF row names, and a plain-text password.
  auto c = ConsoleWithUsers([](Console& k) {
    PlantRow(k.Kq("AGENTS.DBF"),
             {{"ID", 4}, {"NAME", QStringLiteral("Omar")}, {"PASSWORD", QStringLiteral("x")}, {"LEVEL", 9}, {"ACTIVE", true}});
  });
  // A snapshot taken before the window opens, to show that opening and filling the grid writes
  // nothing.
  const QJsonArray before = ReadRows(c->Kq("AGENTS.DBF"));
  TfrmAgents w(*c->dm, c->prompts);

  // The title and the headers are compared exactly, spaces included.
  EXPECT_EQ(w.windowTitle(), QStringLiteral("Users "));
  const QAbstractItemModel* m = w.grid()->model();
  ASSERT_EQ(m->columnCount(), 3);
  EXPECT_EQ(m->headerData(0, Qt::Horizontal).toString(), QStringLiteral("ID"));
  EXPECT_EQ(m->headerData(1, Qt::Horizontal).toString(), QStringLiteral(" Name"));
  EXPECT_EQ(m->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Privirage Level Name"));

  struct Shown {
    int id;
    QString level;
  };
  // Level 9 names no row: its cell stays empty.
  const Shown expected[] = {{1, QStringLiteral("Default Access Level")},
                            {2, QStringLiteral("Admin Access Level")},
                            {3, QStringLiteral("Floor")},
                            {4, QString()}};
  // The grid is expected in ID order, so row index 0..3 matches IDs 1..4.
  ASSERT_EQ(m->rowCount(), 4);
  for (int row = 0; row < 4; ++row) {
    SCOPED_TRACE(row);
    EXPECT_EQ(Cell(w.grid(), row, 0).toInt(), expected[row].id);
    // The name is taken from the file rather than a literal, so this check holds whatever names
    // users 1 and 2 carry.
    EXPECT_EQ(Cell(w.grid(), row, 1), Get(RowWithId(before, expected[row].id), QStringLiteral("NAME")).toString());
    EXPECT_EQ(Cell(w.grid(), row, 2), expected[row].level);
  }
  // The built-in users' texts are the grid's own: the table still holds levels -1 and -2.
  EXPECT_EQ(ReadRows(c->Kq("AGENTS.DBF")), before);
  // No message reached the error box while the window loaded; any that did are printed joined.
  EXPECT_TRUE(c->prompts.errors.isEmpty()) << c->prompts.errors.join(QStringLiteral("; ")).toStdString();
}

// One administrator's action, what the error box then shows, and the rows it changed.
struct EditCase {
  // The label SCOPED_TRACE prints when a check in this case fails.
  const char* what;
  // Drives the window of a fresh console, as the administrator would.
  std::function<void(TfrmAgents&)> act;
  QString error;      // empty: none
  bool stillEditing;  // the row stays in edit mode after a refusal
  // ID -> (NAME, LEVEL, ACTIVE) expected in the file; rows not named stay as they were.
  std::map<int, std::tuple<QString, int, bool>> changed;
};

TEST(UsersWindow, AddEditAndSaveShowTheTablesMessagesAndWriteOnlyWhatWasAccepted) {
  const std::vector<EditCase> cases = {
      {"add a user",
       [](TfrmAgents& w) {
         // No level or flag is chosen, so level 1 and active true in the expectation are what a
         // new row gets without input, and ID 4 is the next after 3.
         w.buttons().New->click();
         Type(w.editName(), QStringLiteral("Rania"));
         Type(w.editPassword(), QStringLiteral("s3cret"));
         w.buttons().Save->click();
       },
       {}, false, {{4, {QStringLiteral("Rania"), 1, true}}}},
      {"add a user without a name",
       [](TfrmAgents& w) {
         w.buttons().New->click();
         // A refused insert keeps the row in insert mode, so Save stays enabled.
         w.buttons().Save->click();
       },
       QStringLiteral("Must Enter Agent Name"), true, {}},
      {"rename user 3 and give it level 7",
       [](TfrmAgents& w) {
         // Edits need the grid on user 3 first, because the controls show the tblAgents row the
         // focused grid row names.
         Focus(w, 3);
         w.buttons().Edit->click();
         Type(w.editName(), QStringLiteral("Hala M."));
         ChooseLevel(w, QStringLiteral("Cashiers"));
         w.buttons().Save->click();
       },
       {}, false, {{3, {QStringLiteral("Hala M."), 7, true}}}},
      {"deactivate user 3",
       [](TfrmAgents& w) {
         Focus(w, 3);
         w.buttons().Edit->click();
         w.chkActive()->click();
         w.buttons().Save->click();
       },
       {}, false, {{3, {QStringLiteral("Hala"), 1, false}}}},
      {"rename the administrator",
       [](TfrmAgents& w) {
         Focus(w, 2);
         w.buttons().Edit->click();
         Type(w.editName(), QStringLiteral("Boss"));
         w.buttons().Save->click();
       },
       QStringLiteral("Cannot Change  Admin User Name "), true, {}},
      {"rename the default user",
       [](TfrmAgents& w) {
         Focus(w, 1);
         w.buttons().Edit->click();
         Type(w.editName(), QStringLiteral("Guest"));
         w.buttons().Save->click();
       },
       QStringLiteral("Cannot Change  Default User Name "), true, {}},
      {"re-level the administrator",
       [](TfrmAgents& w) {
         // Unlike the refused renames, this refusal is expected to leave the row out of edit mode,
         // with the file unchanged.
         Focus(w, 2);
         w.buttons().Edit->click();
         ChooseLevel(w, QStringLiteral("Cashiers"));
         w.buttons().Save->click();
       },
       QStringLiteral("Cannot Change  Admin User Access Level "), false, {}},
      {"deactivate the default user",
       [](TfrmAgents& w) {
         Focus(w, 1);
         w.buttons().Edit->click();
         w.chkActive()->click();
         w.buttons().Save->click();
       },
       QStringLiteral("Default User Cannot Be Inactive"), false, {}},
      {"deactivate the administrator",
       [](TfrmAgents& w) {
         Focus(w, 2);
         w.buttons().Edit->click();
         w.chkActive()->click();
         w.buttons().Save->click();
       },
       QStringLiteral("Admin User Cannot Be Inactive"), false, {}},
  };
  // Each case gets its own console and window, so no case sees another case's writes.
  for (const EditCase& k : cases) {
    SCOPED_TRACE(k.what);
    auto c = ConsoleWithUsers();
    const QJsonArray before = ReadRows(c->Kq("AGENTS.DBF"));
    TfrmAgents w(*c->dm, c->prompts);
    k.act(w);

    // An expected error must be the only message shown.
    if (k.error.isEmpty()) EXPECT_TRUE(c->prompts.errors.isEmpty()) << c->prompts.errors.join(QStringLiteral("; ")).toStdString();
    else EXPECT_EQ(c->prompts.errors, QStringList{k.error});
    // Save is expected enabled exactly while the dataset is still editing after the action.
    EXPECT_EQ(w.buttons().Save->isEnabled(), k.stillEditing);
    EXPECT_EQ(c->dm->tblAgents.editing(), k.stillEditing);

    const QJsonArray after = ReadRows(c->Kq("AGENTS.DBF"));
    // The file grows by the changed IDs absent before: "add a user" names ID 4, missing from three
    // rows, so four are expected; edits of user 3 add none.
    EXPECT_EQ(after.size(), before.size() + static_cast<qsizetype>(std::count_if(k.changed.begin(), k.changed.end(), [&](const auto& e) {
                              return RowWithId(before, e.first).isEmpty();
                            })));
    // Rows the case does not name are compared whole, so any stray write to them fails here.
    for (const QJsonValue& old : before) {
      const int id = Get(old.toObject(), QStringLiteral("ID")).toInt();
      if (!k.changed.count(id)) EXPECT_EQ(RowWithId(after, id), old.toObject()) << "user " << id;
    }
    for (const auto& [id, values] : k.changed) {
      const QJsonObject row = RowWithId(after, id);
      EXPECT_EQ(Get(row, QStringLiteral("NAME")).toString(), std::get<0>(values)) << "user " << id;
      EXPECT_EQ(Get(row, QStringLiteral("LEVEL")).toInt(), std::get<1>(values)) << "user " << id;
      EXPECT_EQ(Get(row, QStringLiteral("ACTIVE")).toBool(), std::get<2>(values)) << "user " << id;
    }
    // A saved row is the grid's focused one and the edit controls show it.
    if (!k.stillEditing && !k.changed.empty()) {
      // Every case names at most one changed row, so the first entry is the saved one.
      const int id = k.changed.begin()->first;
      EXPECT_EQ(c->dm->tblAgents.FieldByName(QStringLiteral("ID")).AsInteger(), id);
      EXPECT_EQ(Cell(w.grid(), w.grid()->currentIndex().row(), 0).toInt(), id);
      EXPECT_EQ(w.editName()->text(), std::get<0>(k.changed.begin()->second));
    }
  }
}

TEST(UsersWindow, BuiltInUsersCannotBeDeletedAndOthersGoWithoutAQuestion) {
  auto c = ConsoleWithUsers();
  TfrmAgents w(*c->dm, c->prompts);
  // Users 1 and 2 are the built-in ones.
  const std::pair<int, bool> deletable[] = {{1, false}, {2, false}, {3, true}};
  for (const auto& [id, enabled] : deletable) {
    Focus(w, id);
    EXPECT_EQ(w.buttons().Delete->isEnabled(), enabled) << "user " << id;
    // Edit stays enabled even for built-in users; their limits are enforced at Save.
    EXPECT_TRUE(w.buttons().Edit->isEnabled()) << "user " << id;
  }
  Focus(w, 3);
  w.buttons().Delete->click();
  // The delete asks no confirmation question.
  EXPECT_TRUE(c->prompts.questions.isEmpty());
  EXPECT_TRUE(c->prompts.errors.isEmpty()) << c->prompts.errors.join(QStringLiteral("; ")).toStdString();
  const QJsonArray after = ReadRows(c->Kq("AGENTS.DBF"));
  // Three rows before (IDs 1, 2, 3), two after.
  ASSERT_EQ(after.size(), 2);
  EXPECT_TRUE(RowWithId(after, 3).isEmpty());
  EXPECT_EQ(w.grid()->model()->rowCount(), 2);
  // The focus lands on a built-in user again, which cannot be deleted.
  EXPECT_FALSE(w.buttons().Delete->isEnabled());
}

TEST(UsersWindow, PasswordEditNeverShowsTheHashAndAnEmptyOneKeepsTheStoredPassword) {
  auto c = ConsoleWithUsers();
  TfrmAgents w(*c->dm, c->prompts);
  // Password echo mode hides whatever is typed.
  EXPECT_EQ(w.editPassword()->echoMode(), QLineEdit::Password);
  const QString stored = StoredPassword(*c, 3);
  // The stored value is a hash, which the edit must never show.
  ASSERT_TRUE(store::IsPasswordHash(stored));

  Focus(w, 3);
  // Moving focus alone leaves the edit empty while browsing.
  EXPECT_TRUE(w.editPassword()->text().isEmpty());
  w.buttons().Edit->click();
  EXPECT_TRUE(w.editPassword()->text().isEmpty());
  Type(w.editName(), QStringLiteral("Hala B."));
  w.buttons().Save->click();
  // An edit saved with the password empty keeps the stored hash unchanged.
  EXPECT_EQ(StoredPassword(*c, 3), stored) << "an edit without a password keeps the stored one";

  // A refused save with a typed password, then the password cleared: the stored one stays.
  w.buttons().Edit->click();
  // An empty name makes the save refuse after the typed password has been put into PASSWORD.
  Type(w.editName(), QString());
  Type(w.editPassword(), QStringLiteral("typed"));
  w.buttons().Save->click();
  ASSERT_EQ(c->prompts.errors, QStringList{QStringLiteral("Must Enter Agent Name")});
  // Clearing the edit and saving again restores the stored value, because the row is still in Edit
  // state.
  Type(w.editPassword(), QString());
  Type(w.editName(), QStringLiteral("Hala C."));
  w.buttons().Save->click();
  EXPECT_EQ(StoredPassword(*c, 3), stored);

  // The administrator's password can change; name, level and flag stay.
  const QJsonObject admin = RowWithId(ReadRows(c->Kq("AGENTS.DBF")), 2);
  // The administrator's row may be edited; only its name, level and flag are guarded.
  Focus(w, 2);
  w.buttons().Edit->click();
  Type(w.editPassword(), QStringLiteral("new pass"));
  w.buttons().Save->click();
  // Still only the earlier message: changing the administrator's password raises none.
  EXPECT_EQ(c->prompts.errors.size(), 1);
  const QJsonObject changed = RowWithId(ReadRows(c->Kq("AGENTS.DBF")), 2);
  const QString hash = Get(changed, QStringLiteral("PASSWORD")).toString();
  EXPECT_TRUE(store::IsPasswordHash(hash));
  EXPECT_TRUE(store::PasswordMatches(hash, QStringLiteral("new pass")));
  // The new hash no longer matches the default administrator password from the console settings.
  EXPECT_FALSE(store::PasswordMatches(hash, c->settings.adminDefaultPassword));
  for (const char* field : {"NAME", "LEVEL", "ACTIVE"})
    EXPECT_EQ(Get(changed, QLatin1String(field)), Get(admin, QLatin1String(field))) << field;
  // A successful save empties the password edit.
  EXPECT_TRUE(w.editPassword()->text().isEmpty());

  // A new user: a password typed into a refused save and then cleared is not kept; the user
  // gets the empty password.
  w.buttons().New->click();
  // A new row with no name: the save refuses after this text has reached PASSWORD.
  Type(w.editPassword(), QStringLiteral("first try"));
  w.buttons().Save->click();
  // The refusal adds the second message.
  ASSERT_EQ(c->prompts.errors.size(), 2);
  EXPECT_EQ(c->prompts.errors[1], QStringLiteral("Must Enter Agent Name"));
  // In Insert state an empty edit clears PASSWORD, dropping the text from the refused save.
  Type(w.editPassword(), QString());
  Type(w.editName(), QStringLiteral("Nadia"));
  w.buttons().Save->click();
  EXPECT_EQ(c->prompts.errors.size(), 2);
  const QString fresh = StoredPassword(*c, 4);
  EXPECT_TRUE(store::IsPasswordHash(fresh));
  // The empty password is stored hashed, and the empty string matches it.
  EXPECT_TRUE(store::PasswordMatches(fresh, QString()));
  EXPECT_FALSE(store::PasswordMatches(fresh, QStringLiteral("first try")));
}

TEST(UsersWindow, ButtonsFollowTheModeAndControlsTakeInputOnlyWhileEditing) {
  auto c = ConsoleWithUsers();
  TfrmAgents w(*c->dm, c->prompts);
  Focus(w, 3);
  // One mode the window passes through, with the enabled state each control should then have.
  struct Mode {
    const char* what;
    std::function<void()> enter;
    bool edit, del, saveCancel, search, controls;
  };
  // Focused on user 3, who is not built in, so Delete is enabled while browsing.
  const Mode modes[] = {
      {"browsing", [] {}, true, true, false, true, false},
      {"editing", [&] { w.buttons().Edit->click(); }, false, false, true, false, true},
      {"cancelled", [&] { w.buttons().Cancel->click(); }, true, true, false, true, false},
      {"inserting", [&] { w.buttons().New->click(); }, false, false, true, false, true},
      {"cancelled again", [&] { w.buttons().Cancel->click(); }, true, true, false, true, false},
  };
  for (const Mode& m : modes) {
    SCOPED_TRACE(m.what);
    m.enter();
    // New is enabled in all five modes listed.
    EXPECT_TRUE(w.buttons().New->isEnabled());
    EXPECT_EQ(w.buttons().Edit->isEnabled(), m.edit);
    EXPECT_EQ(w.buttons().Delete->isEnabled(), m.del);
    EXPECT_EQ(w.buttons().Save->isEnabled(), m.saveCancel);
    EXPECT_EQ(w.buttons().Cancel->isEnabled(), m.saveCancel);
    EXPECT_EQ(w.searchBar()->isEnabled(), m.search);
    for (QWidget* control : std::initializer_list<QWidget*>{w.editName(), w.editPassword(), w.cmbLevel(), w.chkActive()})
      EXPECT_EQ(control->isEnabled(), m.controls) << control->metaObject()->className();
  }
  // Typing while browsing changes nothing.
  QTest::keyClicks(w.editName(), QStringLiteral("zzz"));
  // The user group box is disabled while browsing, so the keys change neither the dataset state
  // nor the shown name.
  EXPECT_EQ(c->dm->tblAgents.state(), data::DatasetState::Browse);
  EXPECT_EQ(w.editName()->text(), QStringLiteral("Hala"));

  // "Add New User" during an edit posts the changed row and starts a new one.
  w.buttons().Edit->click();
  // The new name is typed but not yet posted when New is clicked.
  Type(w.editName(), QStringLiteral("Hana"));
  // New during an edit flushes the typed name, and the append posts the edited row.
  w.buttons().New->click();
  EXPECT_EQ(c->dm->tblAgents.state(), data::DatasetState::Insert);
  // The file already holds the new name, so the edit was posted, not dropped.
  EXPECT_EQ(Get(RowWithId(ReadRows(c->Kq("AGENTS.DBF")), 3), QStringLiteral("NAME")).toString(), QStringLiteral("Hana"));
  EXPECT_TRUE(c->prompts.errors.isEmpty()) << c->prompts.errors.join(QStringLiteral("; ")).toStdString();
}

TEST(UsersWindow, SearchBarFindsAUserByNameAndTheEditRowFollows) {
  auto c = ConsoleWithUsers();
  TfrmAgents w(*c->dm, c->prompts);
  framework::GridSearchBar* bar = w.searchBar();
  // FormCreate chooses the first column, ID, for the search.
  EXPECT_EQ(bar->columnsButton()->text(), QStringLiteral("By ID"));
  // One click moves the search to the next column, Name.
  bar->columnsButton()->click();
  EXPECT_EQ(bar->columnsButton()->text(), QStringLiteral("By Name"));
  QTest::keyClicks(bar->edit(), QStringLiteral("Hal"));
  // Searching finds user 3, and the edit controls follow the grid's new focused row.
  bar->downButton()->click();
  ASSERT_TRUE(w.grid()->currentIndex().isValid());
  EXPECT_EQ(Cell(w.grid(), w.grid()->currentIndex().row(), 0).toInt(), 3);
  EXPECT_EQ(c->dm->tblAgents.FieldByName(QStringLiteral("ID")).AsInteger(), 3);
  EXPECT_EQ(w.editName()->text(), QStringLiteral("Hala"));
  // A found match leaves the search bar not red.
  EXPECT_FALSE(SearchIsRed(bar));

  bar->edit()->clear();
  QTest::keyClicks(bar->edit(), QStringLiteral("Nobody"));
  bar->upButton()->click();
  // With no match there is no current row and the bar turns red.
  EXPECT_FALSE(w.grid()->currentIndex().isValid());
  EXPECT_TRUE(SearchIsRed(bar));
}

}  // namespace
}  // namespace orv::admin::testing
