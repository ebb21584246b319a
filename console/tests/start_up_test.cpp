// Start-up: a first start in an empty folder, and the steps that are only reported against
// those whose failure skips the rest of the sequence.
#include "console/tests/console_fixture.h"

#include <QAction>
#include <QLabel>
#include <fstream>

#include "store/password.h"

namespace orv::console::testing {
namespace {

TEST(StartUp, FirstStartInAnEmptyFolderCreatesTheTablesAndShowsTheLogin) {
  Console c(/*withChain=*/false);
  // Start succeeds even though the headquarters tables are missing; the single error about them is
  // checked at the end.
  EXPECT_TRUE(c.Start());
  // Each table is created at the path Kq gives for its name.
  for (const char* file : {"AGENTS.DBF", "SECLEVELS.DBF", "Recipients.DBF", "RecipientGroups.DBF", "SMTPConfig.DBF",
                           "FilterMaster.DBF", "FiltersDetail.DBF", "Task.DBF", "TaskReports.DBF", "ESTBCONFIG.DBF"})
    EXPECT_TRUE(fs::is_regular_file(c.Kq(file))) << file;
  // MailReports is created directly in the console folder.
  EXPECT_TRUE(fs::is_directory(c.dir.path() / "MailReports"));
  const QJsonArray users = ReadRows(c.Kq("AGENTS.DBF"));
  ASSERT_EQ(users.size(), 2);
  // Row 1 is the placeholder, current while nobody is logged in, with level -1. Row 2 is the
  // administrator, with level -2.
  EXPECT_EQ(users[0]["ID"].toInt(), 1);
  EXPECT_EQ(users[0]["NAME"].toString(), QStringLiteral("No user logged in"));
  EXPECT_EQ(users[0]["LEVEL"].toInt(), -1);
  EXPECT_EQ(users[1]["ID"].toInt(), 2);
  EXPECT_EQ(users[1]["LEVEL"].toInt(), -2);
  // The administrator password is stored as a hash, and tulip matches it.
  const QString adminPassword = users[1]["PASSWORD"].toString();
  EXPECT_TRUE(store::IsPasswordHash(adminPassword)) << adminPassword.toStdString();
  EXPECT_TRUE(store::PasswordMatches(adminPassword, QStringLiteral("tulip")));
  // The login was shown (and cancelled): user 1 stays current with nothing listed.
  EXPECT_EQ(c.prompts.modalTitles, QStringList{QStringLiteral("Login")});
  // Without WillLoginAsAdministrator the login is cancelled, so the placeholder user stays
  // current.
  EXPECT_EQ(c.state.ViCurrentUserID, 1);
  EXPECT_EQ(c.state.ViCurrentUserLevel, -1);
  EXPECT_TRUE(c.window->actLogin()->isEnabled());
  EXPECT_FALSE(c.window->actLogout()->isEnabled());
  EXPECT_EQ(c.window->LoginuserRzlabel()->text(), QStringLiteral("No user logged in"));
  // The dashboard dock exists even when nothing is listed.
  ASSERT_NE(c.window->QNTDockingIForm(), nullptr);
  EXPECT_TRUE(c.dashboard().ListedKeys().empty());
  // Without headquarters tables the lists cannot be loaded: said once, and start-up went on.
  ASSERT_EQ(c.prompts.errors.size(), 1);
  EXPECT_TRUE(c.prompts.errors[0].contains(QStringLiteral("CENTCNFG"), Qt::CaseInsensitive)) << c.prompts.errors[0].toStdString();
}

// The first branch's folder, from ESTBCNFG.DBF as dbfread reads it.
fs::path FirstBranchFolder(const Console& c) {
  // Reads the same headquarters table the console uses, directly from disk.
  const QJsonArray branches = ReadRows(c.dir.path() / "ESTBCNFG.DBF");
  QString dir = branches[0]["EST_DIR"].toString().trimmed().replace(u'\\', u'/');
  fs::path p = dir.toStdString();
  // A relative EST_DIR is resolved against the chain folder; an absolute one is used as it stands.
  return p.is_relative() ? c.dir.path() / p : p;
}

TEST(StartUp, AStepThatFailsIsReportedAndOnlyTheSessionListsLetTheRestGoOn) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<void>(Console&)> arrange;  // holds what must stay until the start
    bool reachesLogin;
    const char* errorMentions;  // nullptr: no error box
  };
  const std::vector<Case> cases = {
      {"the engine holds ESTBCONFIG.DBF open",
       [](Console& c) -> std::shared_ptr<void> {
         // Opens the table in shared mode and keeps it in a shared_ptr<void>, which still deletes
         // it as an xb::Table. The table therefore stays open until held goes out of scope after
         // Start.
         return std::shared_ptr<xb::Table>(xb::Table::Open(c.Kq("ESTBCONFIG.DBF"), xb::OpenMode::Shared).release());
       },
       true, nullptr},
      {"the first branch has no REVCENT.DBF",
       [](Console& c) -> std::shared_ptr<void> {
         // Removes the file whatever the case of its name, so the centres cannot be read.
         for (const auto& e : fs::directory_iterator(FirstBranchFolder(c)))
           if (QString::fromStdString(e.path().filename().string()).compare("REVCENT.DBF", Qt::CaseInsensitive) == 0)
             fs::remove(e.path());
         return nullptr;
       },
       true, "REVCENT"},
      {"AGENTS.DBF is damaged",
       [](Console& c) -> std::shared_ptr<void> {
         // Overwrites the users table with bytes that do not form a table.
         std::ofstream(c.Kq("AGENTS.DBF"), std::ios::binary | std::ios::trunc) << "not a table";
         return nullptr;
       },
       false, "AGENTS"},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Console c(/*withChain=*/true);
    // A first start creates the tables. Stop then lets the case change them before the second
    // start.
    ASSERT_TRUE(c.Start());  // the tables exist from here on
    c.Stop();
    // The first start's prompts are cleared, so only the second start's prompts are checked.
    c.prompts.errors.clear();
    c.prompts.modalTitles.clear();
    const std::shared_ptr<void> held = k.arrange(c);
    c.WillLoginAsAdministrator();
    // Only the damaged AGENTS.DBF stops start-up. The held ESTBCONFIG.DBF and the missing
    // REVCENT.DBF still let it reach the login.
    EXPECT_EQ(c.Start(), k.reachesLogin);
    if (k.errorMentions) {
      ASSERT_EQ(c.prompts.errors.size(), 1);
      EXPECT_TRUE(c.prompts.errors[0].contains(QString::fromLatin1(k.errorMentions), Qt::CaseInsensitive))
          << c.prompts.errors[0].toStdString();
    } else {
      EXPECT_TRUE(c.prompts.errors.isEmpty()) << c.prompts.errors.join(" | ").toStdString();
    }
    if (k.reachesLogin) {
      EXPECT_EQ(c.prompts.modalTitles, QStringList{QStringLiteral("Login")});
      // Reaching the login means the planned administrator login went through and all 19 reports
      // were listed.
      EXPECT_EQ(c.state.ViCurrentUserLevel, -2);
      EXPECT_EQ(c.dashboard().ListedKeys().size(), 19u);
      EXPECT_FALSE(c.state.VarrCompanies.empty());
    } else {
      EXPECT_TRUE(c.prompts.modalTitles.isEmpty());
      // Start stopped before the dashboard dock was made and before any user, even the
      // placeholder, became current.
      EXPECT_EQ(c.window->QNTDockingIForm(), nullptr);
      EXPECT_EQ(c.state.ViCurrentUserID, 0) << "nobody was made current";
    }
  }
}

TEST(StartUp, TheSessionListsComeFromTheHeadquartersTablesAndTheFirstBranch) {
  Console c(/*withChain=*/true);
  ASSERT_TRUE(c.Start());
  const QJsonArray companies = ReadRows(c.dir.path() / "CENTCNFG.DBF");
  const QJsonArray branches = ReadRows(c.dir.path() / "ESTBCNFG.DBF");
  fs::path revcent;
  for (const auto& e : fs::directory_iterator(FirstBranchFolder(c)))
    if (QString::fromStdString(e.path().filename().string()).compare("REVCENT.DBF", Qt::CaseInsensitive) == 0)
      revcent = e.path();
  ASSERT_FALSE(revcent.empty());
  const QJsonArray centres = ReadRows(revcent);
  // The session lists keep the tables' row order, so row i is compared with entry i.
  ASSERT_EQ(c.state.VarrCompanies.size(), size_t(companies.size()));
  for (int i = 0; i < companies.size(); ++i) {
    EXPECT_EQ(c.state.VarrCompanies[i].CenNO, companies[i]["CEN_NO"].toInt());
    EXPECT_EQ(c.state.VarrCompanies[i].Name, companies[i]["CEN_NAME"].toString().trimmed());
    // Each company's ID is the bit for its number: CEN_NO 3 gives 1 << 3 = 8.
    EXPECT_EQ(c.state.VarrCompanies[i].ID, 1 << companies[i]["CEN_NO"].toInt());
  }
  ASSERT_EQ(c.state.VarrBranches.size(), size_t(branches.size()));
  for (int i = 0; i < branches.size(); ++i) EXPECT_EQ(c.state.VarrBranches[i].ESTNO, branches[i]["EST_NO"].toInt());
  ASSERT_EQ(c.state.VarrRevCenters.size(), size_t(centres.size()));
  // The first branch must have at least one centre, otherwise the equal sizes above would prove
  // nothing.
  ASSERT_GT(centres.size(), 0);
  for (int i = 0; i < centres.size(); ++i) {
    EXPECT_EQ(c.state.VarrRevCenters[i].RevCenter, centres[i]["REV_CENTER"].toInt());
    EXPECT_EQ(c.state.VarrRevCenters[i].Name, centres[i]["RC_NAME"].toString().trimmed());
  }
}

}  // namespace
}  // namespace orv::console::testing
