// The engine's SMTP settings on an upgraded installation whose console has not started yet: a
// password left in SMTPConfig.DBF is the run's password, moved into the password file when the
// engine's user may write there and left in the table when it may not.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QString>
#include <cstdio>
#include <filesystem>

#include "engine/smtp_config.h"
#include "mail/tests/test_support.h"
#include "testsupport/temp_folder.h"
#include "store/common.h"
#include "store/data_store.h"
#include "store/dm_zr.h"
#include "store/settings.h"
#include "store/smtp_secret.h"
#include "xbase/record.h"
#include "xbase/table.h"

namespace orv::engine {
namespace {

namespace fs = std::filesystem;

constexpr char kLeft[] = "0ld-Clear";
constexpr uid_t kNobody = 65534;

// An installation's KQDB whose SMTPConfig.DBF row carries the password an older console left.
struct OldInstallation {
  testsupport::TempFolder dir;
  QString folder = QString::fromStdString(dir.path().string());
  fs::path table = dir.path() / "KQDB" / "SMTPConfig.DBF";
  fs::path secret = dir.path() / "KQDB" / store::kSmtpSecretFile;

  OldInstallation() {
    {
      store::Common state;
      store::TdmZR dm(folder, state, store::Settings{});
      store::PrepareDataStore(dm, folder);
    }
    // Straight into the file: a post through the data module would move it at once.
    auto t = xb::Table::Open(table, xb::OpenMode::Shared);
    xb::RecordBuffer rec = t->NewRecord();
    rec.SetInteger(t->FieldIndex("ID"), 1);
    rec.SetText(t->FieldIndex("USERNAME"), "sender@example.test", t->codec());
    rec.SetText(t->FieldIndex("PASSWORD"), kLeft, t->codec());
    rec.SetText(t->FieldIndex("SMTPHOST"), "smtp.example.test", t->codec());
    rec.SetInteger(t->FieldIndex("SMTPPORT"), 587);
    t->Append(rec);
  }

  std::string TablePassword() const {
    auto t = xb::Table::Open(table, xb::OpenMode::ReadOnly);
    return xb::GetTrimmedText(t->ReadRecord(1), t->fields()[static_cast<size_t>(t->FieldIndex("PASSWORD"))], t->codec());
  }
};

TEST(SmtpConfig, APasswordLeftInTheTableIsMovedWhereTheEngineMayWrite) {
  OldInstallation old;
  store::Common state;
  store::TdmZR dm(old.folder, state, store::Settings{});
  QString log;
  const SmtpConfig config = ReadSmtpConfig(dm, [&](const QString& line) { log += line + u'\n'; });
  EXPECT_EQ(config.password, QLatin1String(kLeft));
  EXPECT_EQ(config.host, QStringLiteral("smtp.example.test"));
  EXPECT_EQ(config.port, 587);
  EXPECT_TRUE(log.contains(QStringLiteral("moved to"))) << log.toStdString();
  EXPECT_FALSE(log.contains(QLatin1String(kLeft))) << log.toStdString();
  EXPECT_EQ(old.TablePassword(), "");
  EXPECT_EQ(store::ReadSmtpPassword(old.secret), QLatin1String(kLeft));
  struct stat st {};
  ASSERT_EQ(::lstat(old.secret.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);

  // The next run reads the file, and says nothing of a move.
  log.clear();
  EXPECT_EQ(ReadSmtpConfig(dm, [&](const QString& line) { log += line + u'\n'; }).password, QLatin1String(kLeft));
  EXPECT_TRUE(log.isEmpty()) << log.toStdString();
}

// A runner that may write the table but not the folder of the password file (KQDB belongs to
// another user) still authenticates with the password; nothing is moved.
TEST(SmtpConfig, APasswordLeftInTheTableIsUsedWhereTheEngineMayNotWrite) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to run the engine's part as another user (setuid)";
  OldInstallation old;
  fs::permissions(old.dir.path(), fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                      fs::perms::others_read | fs::perms::others_exec);
  fs::permissions(old.dir.path() / "KQDB", fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                               fs::perms::others_read | fs::perms::others_exec);
  for (const auto& e : fs::directory_iterator(old.dir.path() / "KQDB"))
    fs::permissions(e.path(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                  fs::perms::others_read);
  // The runner may write the table itself (a shared open writes), only not the folder.
  fs::permissions(old.table, fs::perms::others_write, fs::perm_options::add);

  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int status = 3;
    if (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0) {
      try {
        store::Common state;
        store::TdmZR dm(old.folder, state, store::Settings{});
        QString log;
        const SmtpConfig config = ReadSmtpConfig(dm, [&](const QString& line) { log += line + u'\n'; });
        std::fprintf(stderr, "%s", log.toLocal8Bit().constData());
        status = config.password == QLatin1String(kLeft) && log.contains(QStringLiteral("stays in SMTPConfig.DBF")) &&
                         log.contains(QStringLiteral("no write access to"))
                     ? 0
                     : 1;
      } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        status = 2;
      }
    }
    ::_exit(status);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "1: wrong password or message, 2: an error, 3: setuid failed";
  EXPECT_EQ(old.TablePassword(), kLeft);
  EXPECT_FALSE(fs::exists(fs::symlink_status(old.secret)));
}

}  // namespace
}  // namespace orv::engine
