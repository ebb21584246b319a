// korvane itself, started without a display in an empty working folder: it prepares its tables
// and waits for the user; the session's end (SIGTERM) ends it cleanly.
#include "console/tests/console_fixture.h"

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>

namespace orv::console::testing {
namespace {

TEST(Korvane, StartsInAnEmptyFolderAndEndsCleanlyWhenTheSessionEnds) {
  testsupport::TempFolder dir;
  QProcess korvane;
  korvane.setProgram(QStringLiteral(KORVANE_PROGRAM));
  korvane.setWorkingDirectory(dir.qpath());
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
  korvane.setProcessEnvironment(env);
  korvane.start();
  ASSERT_TRUE(korvane.waitForStarted(30000));

  // AGENTS.DBF receives its name only once both built-in users are in it.
  const fs::path agents = dir.path() / "KQDB" / "AGENTS.DBF";
  QDeadlineTimer deadline(120000);
  while (!fs::exists(agents) && !deadline.hasExpired() && korvane.state() == QProcess::Running) QThread::msleep(50);
  ASSERT_TRUE(fs::exists(agents)) << korvane.readAllStandardError().toStdString();
  // It waits for the user (the login, after the box saying the headquarters tables are missing).
  EXPECT_FALSE(korvane.waitForFinished(1000)) << "korvane ended by itself: " << korvane.readAllStandardError().toStdString();

  korvane.terminate();
  ASSERT_TRUE(korvane.waitForFinished(60000));
  EXPECT_EQ(korvane.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(korvane.exitCode(), 0) << korvane.readAllStandardError().toStdString();
  const QJsonArray users = ReadRows(agents);
  ASSERT_EQ(users.size(), 2);
  EXPECT_EQ(users[0]["NAME"].toString(), QStringLiteral("No user logged in"));
  EXPECT_EQ(users[1]["LEVEL"].toInt(), -2);
  EXPECT_TRUE(fs::is_directory(dir.path() / "MailReports"));
}

}  // namespace
}  // namespace orv::console::testing
