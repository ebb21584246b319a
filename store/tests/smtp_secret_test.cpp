// The SMTP password lives in a file beside the tables that its owner and at most a group can
// read; the PASSWORD field of SMTPConfig.DBF stays empty, and both programs read the file.
#include <sys/stat.h>

#include <unistd.h>

#include <fstream>
#include <functional>

#include "store/error.h"
#include "store/smtp_secret.h"
#include "store_fixture.h"

namespace orv::store {
namespace {

using namespace testing;

// Permission bits plus the set-ID and sticky bits of the path itself, read with lstat so a link is
// not followed.
mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_mode & 07777;
}

std::string Contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Owners and groups a case can give the file; "other" ones need root to be set.
enum class Owner { Self, Root, Other };
enum class Group { Mine, Other };
constexpr uid_t kOtherUid = 54321;  // a user and a group this test's process is not
constexpr gid_t kOtherGid = 54321;

// One read case: the owner, group and octal mode given to the file, and the expected message
// ending, empty when reading must succeed.
struct ReadCase {
  const char* name;
  Owner owner;
  Group group;
  mode_t mode;
  const char* error;  // "" when the password is read; else the end of the message
};

class SecretRead : public ::testing::TestWithParam<ReadCase> {};

// Each row is a file holding "Pa55-w0rd" with that owner, group and mode, read back.
TEST_P(SecretRead, FollowsTheOwnerAndModeRules) {
  const ReadCase& c = GetParam();
  // Giving a file to root or to another user or group needs chown privileges, so those rows are
  // skipped unless the test runs as root.
  const bool root = ::geteuid() == 0;
  if (c.owner == Owner::Root && !root) GTEST_SKIP() << "only root can give a file to root";
  if ((c.owner == Owner::Other || c.group == Group::Other) && !root)
    GTEST_SKIP() << "only root can give a file to another user or group (chown)";
  testsupport::TempFolder dir;
  const fs::path file = dir.path() / kSmtpSecretFile;
  std::ofstream(file) << "Pa55-w0rd";
  const uid_t uid = c.owner == Owner::Self ? ::geteuid() : c.owner == Owner::Root ? 0 : kOtherUid;
  const gid_t gid = c.group == Group::Mine ? ::getegid() : kOtherGid;
  ASSERT_EQ(::chown(file.c_str(), uid, gid), 0);
  ASSERT_EQ(::chmod(file.c_str(), c.mode), 0);
  if (!*c.error) {
    EXPECT_EQ(ReadSmtpPassword(file), QStringLiteral("Pa55-w0rd"));
    return;
  }
  const std::string message = MessageOf([&] { ReadSmtpPassword(file); });
  // Every refusal begins with the fixed prefix and the file path, ends with the rule text, and
  // never quotes the file's content.
  EXPECT_EQ(message.rfind("The SMTP password file " + file.string() + " ", 0), 0u) << message;
  EXPECT_TRUE(message.ends_with(c.error)) << message;
  EXPECT_EQ(message.find("Pa55"), std::string::npos) << message;
}

// Rows with any bit for others (0644, 0604, 0602) expect this ending. The 0660 and 0700 rows
// instead expect the wording that adds "no execute".
constexpr char kModeRule[] = "only mode 0640 at most is allowed: owner read and write, group read (chmod 640, or 600)";
// Ending used when another user owns the file and this user gets no group read: other_0600 has the
// group bits off, and other_other_group_0640 has a group this user is not in.
constexpr char kOwnerRule[] =
    "nor root, and is not shared with this user through a group (chgrp to a group of both users, chmod 640)";

// Each row is named from its name field and runs as its own test. A file of another owner is read
// only at mode 0640 with our group, while root-owned files pass at 0600 or 0640.
INSTANTIATE_TEST_SUITE_P(
    SmtpSecret, SecretRead,
    ::testing::Values(
        ReadCase{"self_0600", Owner::Self, Group::Mine, 0600, ""},
        ReadCase{"self_0640", Owner::Self, Group::Mine, 0640, ""},
        ReadCase{"self_0400", Owner::Self, Group::Mine, 0400, ""},
        ReadCase{"self_0644", Owner::Self, Group::Mine, 0644, kModeRule},
        ReadCase{"self_0660", Owner::Self, Group::Mine, 0660,
                 "has mode 0660; only mode 0640 at most is allowed: owner read and write, group read, no execute (chmod 640, or 600)"},
        ReadCase{"self_0604", Owner::Self, Group::Mine, 0604, kModeRule},
        ReadCase{"self_0602", Owner::Self, Group::Mine, 0602, kModeRule},
        ReadCase{"self_0700", Owner::Self, Group::Mine, 0700, "group read, no execute (chmod 640, or 600)"},
        ReadCase{"self_other_group_0640", Owner::Self, Group::Other, 0640, ""},
        ReadCase{"root_0600", Owner::Root, Group::Mine, 0600, ""},
        ReadCase{"root_0640", Owner::Root, Group::Other, 0640, ""},
        ReadCase{"root_0644", Owner::Root, Group::Mine, 0644, kModeRule},
        ReadCase{"other_0600", Owner::Other, Group::Mine, 0600, kOwnerRule},
        ReadCase{"other_my_group_0640", Owner::Other, Group::Mine, 0640, ""},
        ReadCase{"other_other_group_0640", Owner::Other, Group::Other, 0640, kOwnerRule},
        ReadCase{"other_my_group_0660", Owner::Other, Group::Mine, 0660, "group read, no execute (chmod 640, or 600)"},
        ReadCase{"other_my_group_0644", Owner::Other, Group::Mine, 0644, kModeRule}),
    [](const ::testing::TestParamInfo<ReadCase>& info) { return std::string(info.param.name); });

// A missing file means no password and is not an error. A symbolic link is refused even when its
// target is a 0600 file, and a directory at the path is refused as not regular.
TEST(SmtpSecret, ALinkOrAMissingFile) {
  testsupport::TempFolder dir;
  const fs::path file = dir.path() / kSmtpSecretFile;
  EXPECT_EQ(ReadSmtpPassword(file), QString());  // no file: no password

  std::ofstream(dir.path() / "elsewhere") << "Pa55-w0rd";
  ::chmod((dir.path() / "elsewhere").c_str(), 0600);
  fs::create_symlink(dir.path() / "elsewhere", file);
  const std::string message = MessageOf([&] { ReadSmtpPassword(file); });
  EXPECT_EQ(message, "The SMTP password file " + file.string() + " is a symbolic link; it must be a regular file");

  fs::remove(file);
  fs::create_directory(file);
  EXPECT_EQ(MessageOf([&] { ReadSmtpPassword(file); }), "The SMTP password file " + file.string() + " is not a regular file");
}

// One write case: how the folder and old file are prepared, the password written, and the mode and
// group the new file must end with.
struct WriteCase {
  const char* name;
  std::function<void(const fs::path&)> before;  // the old file, if any
  const char* write;
  mode_t mode;  // of the new file
  bool otherGroup;  // the new file keeps kOtherGid (else the writer's group)
};

TEST(SmtpSecret, WrittenPrivateOrForTheGroupThatSharedIt) {
  const bool root = ::geteuid() == 0;
  // Makes a preparer that leaves an old file with the given mode, and with kOtherGid only when
  // otherGroup is true. Callers pass root, so without root the group expectations fall back to the
  // writer's group.
  auto oldFile = [](mode_t mode, bool otherGroup) {
    return [=](const fs::path& f) {
      std::ofstream(f) << "old";
      ASSERT_EQ(::chmod(f.c_str(), mode), 0);
      if (otherGroup) ASSERT_EQ(::chown(f.c_str(), static_cast<uid_t>(-1), kOtherGid), 0);
    };
  };
  // Mode rules the rows trace: 0600 stays 0600, 0640 stays 0640 with its group, 0644 drops to 0640
  // and 0700 drops to 0600. A link becomes a new 0600 file, and a first file in a set-group-ID
  // 02770 folder gets 0640 and the folder's group.
  const std::vector<WriteCase> cases = {
      {"no old file", [](const fs::path&) {}, "p@ss w0rd \xc3\xa9", 0600, false},
      {"a private old file", oldFile(0600, false), "n3w", 0600, false},
      {"a group-readable old file keeps its group", oldFile(0640, root), "n3w", 0640, root},
      {"a world-readable old file loses the others' bits", oldFile(0644, root), "n3w", 0640, root},
      {"an old file only its owner may read or run", oldFile(0700, false), "n3w", 0600, false},
      {"a link is replaced, its target untouched",
       [](const fs::path& f) {
         std::ofstream(f.parent_path() / "elsewhere") << "x";
         ::chmod((f.parent_path() / "elsewhere").c_str(), 0644);
         fs::create_symlink(f.parent_path() / "elsewhere", f);
       },
       "n3w", 0600, false},
      {"a first file in a set-group-ID folder is shared with the folder's group",
       [root](const fs::path& f) {
         if (root) ASSERT_EQ(::chown(f.parent_path().c_str(), static_cast<uid_t>(-1), kOtherGid), 0);
         ASSERT_EQ(::chmod(f.parent_path().c_str(), 02770), 0);
       },
       "n3w", 0640, root},
      {"an old private file in a set-group-ID folder stays private",
       [](const fs::path& f) {
         ASSERT_EQ(::chmod(f.parent_path().c_str(), 02770), 0);
         std::ofstream(f) << "old";
         ASSERT_EQ(::chmod(f.c_str(), 0600), 0);
       },
       "n3w", 0600, false},
  };
  for (const WriteCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempFolder dir;
    const fs::path file = dir.path() / kSmtpSecretFile;
    c.before(file);
    WriteSmtpPassword(file, QString::fromUtf8(c.write));
    struct stat st {};
    // lstat rather than stat, so a symbolic link left at the path would fail the regular-file
    // check below.
    ASSERT_EQ(::lstat(file.c_str(), &st), 0);
    EXPECT_TRUE(S_ISREG(st.st_mode));
    EXPECT_EQ(st.st_mode & 07777, c.mode);
    // The new file always belongs to the writing user, whatever group it ends with.
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_gid, c.otherGroup ? kOtherGid : ::getegid());
    EXPECT_EQ(Contents(file), c.write);
    EXPECT_EQ(ReadSmtpPassword(file), QString::fromUtf8(c.write));
    if (fs::exists(dir.path() / "elsewhere")) EXPECT_EQ(Contents(dir.path() / "elsewhere"), "x");
    for (const auto& e : fs::directory_iterator(dir.path()))  // no temporary file left
      EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  }

  // An empty password removes the file.
  testsupport::TempFolder dir;
  const fs::path file = dir.path() / kSmtpSecretFile;
  WriteSmtpPassword(file, QStringLiteral("x"));
  // Writing an empty password after a real one deletes the file. symlink_status means even a
  // dangling link there would count as left behind.
  WriteSmtpPassword(file, QString());
  EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
  EXPECT_EQ(ReadSmtpPassword(file), QString());
}

// Post through the console's table moves the typed password into the secret file at 0600 and
// blanks the field. SmtpPassword reads that file, so it still works after the table is closed.
TEST(SmtpSecret, TheSettingsTableKeepsNoPassword) {
  Store store;
  TdmZR& console = *store.dm;
  data::DbfDataset& h = console.tblSMTPconfig;
  h.Open();
  h.Append();
  Fill(h, {{"ID", 1}, {"USERNAME", "reports@example.com"}, {"PASSWORD", "Mail-Pa55"}, {"SMTPHOST", "smtp.example.com"}, {"SMTPPORT", 587}});
  h.Post();
  EXPECT_TRUE(h.FieldByName(QStringLiteral("PASSWORD")).AsString().isEmpty());
  h.Close();
  EXPECT_EQ(console.SmtpPassword(), QStringLiteral("Mail-Pa55"));
  EXPECT_EQ(ModeOf(store.Kq(kSmtpSecretFile)), 0600u);

  // The engine's data module keeps the program-folder paths and reads the same file.
  Common engineState;
  // With its own Common and default Settings, this module shows that reading the password depends
  // only on the folder.
  TdmZR engine(store.dir.qpath(), engineState, Settings{});
  EXPECT_EQ(engine.SmtpPassword(), QStringLiteral("Mail-Pa55"));

  // Editing the row without typing a password keeps the stored one.
  h.Open();
  h.Edit();
  Fill(h, {{"SMTPPORT", 465}});
  h.Post();
  h.Close();
  EXPECT_EQ(console.SmtpPassword(), QStringLiteral("Mail-Pa55"));

  // A password an older console left in the table moves to the file at the next start.
  PlantText(store.Kq("SMTPConfig.DBF"), 1, "PASSWORD", "0ld-Clear");
  // Restart runs PrepareDataStore again, which moves the planted plain password to the file and
  // blanks it in the table. The dbfread peer checks the table as another program sees it, with
  // SMTPPORT still 465 from the earlier edit.
  store.Restart();
  const QJsonObject peer = DbfReadPeer({store.Kq("SMTPConfig.DBF")}).value(QStringLiteral("SMTPConfig.DBF")).toObject();
  const QJsonArray rows = peer.value(QStringLiteral("records")).toArray();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].toObject().value(QStringLiteral("PASSWORD")).toString(), QString());
  EXPECT_EQ(rows[0].toObject().value(QStringLiteral("SMTPPORT")).toInt(), 465);
  EXPECT_EQ(store.dm->SmtpPassword(), QStringLiteral("0ld-Clear"));
  // The engine module made before the restart returns the new password, so it does not keep the
  // old one.
  EXPECT_EQ(engine.SmtpPassword(), QStringLiteral("0ld-Clear"));
}

}  // namespace
}  // namespace orv::store
