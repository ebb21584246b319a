// The login dialog as a user fills it: what each answer does to the current user, and the
// message it shows.
#include "console/tests/console_fixture.h"

#include <QAction>
#include <QLabel>

namespace orv::console::testing {
namespace {

constexpr int kClerkLevel = 5;

// A prepared folder with an active clerk (3, "pw3"), an inactive one (4, "pw4") and the
// clerks' level.
void PlantClerks(Console& c) {
  PlantRow(c.Kq("SECLEVELS.DBF"), {{"ID", kClerkLevel}, {"NAME", QStringLiteral("Clerks")}, {"ACCESS_R", 1}});
  PlantRow(c.Kq("AGENTS.DBF"), {{"ID", 3}, {"NAME", QStringLiteral("Mona")}, {"PASSWORD", QStringLiteral("pw3")},
                                {"LEVEL", kClerkLevel}, {"ACTIVE", true}});
  PlantRow(c.Kq("AGENTS.DBF"), {{"ID", 4}, {"NAME", QStringLiteral("Omar")}, {"PASSWORD", QStringLiteral("pw4")},
                                {"LEVEL", kClerkLevel}, {"ACTIVE", false}});
}

TEST(Login, EachAnswerOfTheDialog) {
  struct Case {
    const char* name;
    QString id, password;
    bool pressLogin;
    QString message;  // the error box; empty: none
    int userAfter;    // the current user afterwards
    int levelAfter;
  };
  const QString refused = QStringLiteral("Login fail \"Incorrect password\"");
  const std::vector<Case> cases = {
      {"empty ID", "", "pw3", true, "", 1, -1},
      {"cancelled", "3", "pw3", false, "", 1, -1},
      {"unknown ID", "77", "pw3", true, "Login fail \"User ID not Exist\"", 1, -1},
      {"ID too large for a number", "99999999999", "x", true,
       "Login fail \"'99999999999' is not a valid integer value\"", 1, -1},
      {"wrong password", "3", "pw4", true, refused, 1, -1},
      {"password in other letter case", "3", "PW3", true, refused, 1, -1},
      {"inactive user", "4", "pw4", true, refused, 1, -1},
      {"blanks around the password", "3", "  pw3 ", true, "", 3, kClerkLevel},
      {"an ordinary user", "3", "pw3", true, "", 3, kClerkLevel},
      {"the administrator", "2", "tulip", true, "", 2, -2},
      {"user 1 with its password", "1", "*", true,
       "Login fail \"User 1 stands for nobody logged in and cannot log in\"", 1, -1},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Console c(/*withChain=*/false);
    ASSERT_TRUE(c.Start());
    PlantClerks(c);
    c.prompts.errors.clear();
    c.prompts.modalTitles.clear();
    c.WillLogin(k.id, k.password, k.pressLogin);
    c.window->actLogin()->trigger();
    EXPECT_EQ(c.prompts.errors, k.message.isEmpty() ? QStringList{} : QStringList{k.message});
    EXPECT_EQ(c.prompts.modalTitles, QStringList{QStringLiteral("Login")}) << "the dialog is shown once";
    EXPECT_EQ(c.state.ViCurrentUserID, k.userAfter);
    EXPECT_EQ(c.state.ViCurrentUserLevel, k.levelAfter);
    const bool loggedIn = k.userAfter != 1;
    EXPECT_EQ(c.window->actLogin()->isEnabled(), !loggedIn);
    EXPECT_EQ(c.window->actLogout()->isEnabled(), loggedIn);
    // Every attempt that reached the table closes it; the others leave it as start-up left it.
    const bool reachedTable = k.pressLogin && !k.id.isEmpty();
    EXPECT_EQ(c.dm->tblAgents.active(), !reachedTable);
  }
}

TEST(Login, AFailedLoginKeepsTheUserWhoWasLoggedIn) {
  Console c(/*withChain=*/false);
  c.WillLoginAsAdministrator();
  ASSERT_TRUE(c.Start());
  PlantClerks(c);
  ASSERT_EQ(c.state.ViCurrentUserID, 2);
  c.prompts.errors.clear();
  // The user can only log in again after logging out; the refused attempt changes nothing.
  c.WillLogin(QStringLiteral("3"), QStringLiteral("nope"));
  c.window->actLogout()->trigger();
  EXPECT_EQ(c.prompts.errors, QStringList{QStringLiteral("Login fail \"Incorrect password\"")});
  EXPECT_EQ(c.state.ViCurrentUserID, 1);
  EXPECT_EQ(c.state.ViCurrentUserLevel, -1);
  EXPECT_EQ(c.window->LoginuserRzlabel()->text(), QStringLiteral("No user logged in"));
}

TEST(Login, APlainTextPasswordIsStoredHashedAfterTheFirstLogin) {
  Console c(/*withChain=*/false);
  ASSERT_TRUE(c.Start());
  PlantClerks(c);
  c.LoginThroughMenu(QStringLiteral("3"), QStringLiteral("pw3"));
  ASSERT_EQ(c.state.ViCurrentUserID, 3);
  const QJsonArray users = ReadRows(c.Kq("AGENTS.DBF"));
  for (const QJsonValue& u : users)
    if (u["ID"].toInt() == 3) EXPECT_TRUE(u["PASSWORD"].toString().startsWith(u'$')) << u["PASSWORD"].toString().toStdString();
  c.window->actLogout()->trigger();
  c.LoginThroughMenu(QStringLiteral("3"), QStringLiteral("pw3"));
  EXPECT_EQ(c.state.ViCurrentUserID, 3);
}

}  // namespace
}  // namespace orv::console::testing
