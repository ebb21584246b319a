// korvane itself, started without a display: in an empty installation it prepares its tables
// and waits for the user; started from another working folder it works in its installation
// and leaves the working folder alone; the session's end (SIGTERM) ends it cleanly.
#include "console/tests/console_fixture.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

namespace orv::console::testing {
namespace {

// korvane at `program`, started offscreen in `workFolder`; waits until `file` exists (the
// start-up has reached its tables) and checks that it then waits for the user.
void StartAndWaitFor(QProcess& korvane, const fs::path& program, const fs::path& workFolder, const fs::path& file) {
  korvane.setProgram(Q(program));
  korvane.setWorkingDirectory(Q(workFolder));
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  korvane.setProcessEnvironment(env);
  korvane.start();
  ASSERT_TRUE(korvane.waitForStarted(30000));
  QDeadlineTimer deadline(120000);
  while (!fs::exists(file) && !deadline.hasExpired() && korvane.state() == QProcess::Running) QThread::msleep(50);
  ASSERT_TRUE(fs::exists(file)) << korvane.readAllStandardError().toStdString();
  EXPECT_FALSE(korvane.waitForFinished(1000)) << "korvane ended by itself: " << korvane.readAllStandardError().toStdString();
}

void EndCleanly(QProcess& korvane) {
  korvane.terminate();
  ASSERT_TRUE(korvane.waitForFinished(60000));
  EXPECT_EQ(korvane.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(korvane.exitCode(), 0) << korvane.readAllStandardError().toStdString();
}

TEST(Korvane, StartsInAnEmptyFolderAndEndsCleanlyWhenTheSessionEnds) {
  testsupport::TempFolder dir;
  testsupport::InstallProgram(KORVANE_PROGRAM, dir.path() / "korvane");
  QProcess korvane;
  // AGENTS.DBF receives its name only once both built-in users are in it. It waits for the user
  // (the login, after the box saying the headquarters tables are missing).
  const fs::path agents = dir.path() / "KQDB" / "AGENTS.DBF";
  StartAndWaitFor(korvane, dir.path() / "korvane", dir.path(), agents);
  EndCleanly(korvane);
  const QJsonArray users = ReadRows(agents);
  ASSERT_EQ(users.size(), 2);
  EXPECT_EQ(users[0]["NAME"].toString(), QStringLiteral("No user logged in"));
  EXPECT_EQ(users[1]["LEVEL"].toInt(), -2);
  EXPECT_TRUE(fs::is_directory(dir.path() / "MailReports"));
}

TEST(Korvane, StartedFromAnotherFolderWorksInItsInstallation) {
  testsupport::TempFolder installation("installation"), elsewhere("elsewhere");
  GenerateSmallChain(installation.path());
  testsupport::InstallProgram(KORVANE_PROGRAM, installation.path() / "korvane");
  // A password an older console left in the table is moved into the password file at start:
  // a file that appears only when the console's own tables are the installation's.
  {
    store::Common state;
    store::TdmZR dm(installation.qpath(), state, store::Settings{});
    store::PrepareDataStore(dm, installation.qpath());
  }
  PlantRow(installation.path() / "KQDB" / "SMTPConfig.DBF",
           {{"SMTPHOST", QStringLiteral("mail.example.test")}, {"SMTPPORT", 587}, {"PASSWORD", QStringLiteral("old")}});

  QProcess korvane;
  StartAndWaitFor(korvane, installation.path() / "korvane", elsewhere.path(),
                  installation.path() / "KQDB" / "SMTPConfig.secret");
  EndCleanly(korvane);
  EXPECT_TRUE(fs::is_empty(elsewhere.path())) << "korvane wrote into the folder it was started from";
  const QJsonArray smtp = ReadRows(installation.path() / "KQDB" / "SMTPConfig.DBF");
  ASSERT_EQ(smtp.size(), 1);
  EXPECT_EQ(smtp[0]["PASSWORD"].toString().trimmed(), QString());
}

}  // namespace
}  // namespace orv::console::testing
