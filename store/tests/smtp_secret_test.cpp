// The SMTP password lives in a file beside the tables that only its owner can read; the
// PASSWORD field of SMTPConfig.DBF stays empty, and both programs read the file.
#include <sys/stat.h>

#include <fstream>
#include <iostream>

#include "store/error.h"
#include "store/smtp_secret.h"
#include "store_fixture.h"

namespace orv::store {
namespace {

using namespace testing;

mode_t ModeOf(const fs::path& p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return st.st_mode & 07777;
}

std::string Contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

struct SecretCase {
  const char* name;
  std::function<bool(const fs::path&)> before;  // prepares the secrets file; false: not possible here
  const char* write;                            // nullptr: only read
  const char* read;                             // what reading gives afterwards ...
  const char* error = "";                       // ... or this message after "...file <path>"
};

TEST(SmtpSecret, FileOnlyItsOwnerCanRead) {
  const std::vector<SecretCase> cases = {
      {"no file reads empty", [](const fs::path&) { return true; }, nullptr, ""},
      {"written with mode 0600", [](const fs::path&) { return true; }, "p@ss w0rd \xc3\xa9", "p@ss w0rd \xc3\xa9"},
      {"a readable old file is replaced by a private one",
       [](const fs::path& f) {
         std::ofstream(f) << "old";
         ::chmod(f.c_str(), 0644);
         return true;
       },
       "n3w", "n3w"},
      {"an empty password removes the file", [](const fs::path& f) {
         WriteSmtpPassword(f, QStringLiteral("x"));
         return true;
       }, "", ""},
      {"a file others may read is refused",
       [](const fs::path& f) {
         std::ofstream(f) << "leaked";
         ::chmod(f.c_str(), 0640);
         return true;
       },
       nullptr, nullptr, " can be read by other users; allow its owner only (chmod 600)"},
      {"a file of another user is refused",
       [](const fs::path& f) {
         std::ofstream(f) << "theirs";
         ::chmod(f.c_str(), 0600);
         return ::chown(f.c_str(), ::geteuid() + 1, ::getegid()) == 0;  // needs root
       },
       nullptr, nullptr, " belongs to another user"},
      {"a link is not followed",
       [](const fs::path& f) {
         std::ofstream(f.parent_path() / "elsewhere") << "x";
         fs::create_symlink(f.parent_path() / "elsewhere", f);
         return true;
       },
       nullptr, nullptr, ": Too many levels of symbolic links"},
  };
  for (const SecretCase& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path file = dir.path() / kSmtpSecretFile;
    if (!c.before(file)) {
      std::cout << "case skipped: " << c.name << "\n";
      continue;
    }
    if (c.write) WriteSmtpPassword(file, QString::fromUtf8(c.write));
    if (*c.error) {
      const std::string message = MessageOf([&] { ReadSmtpPassword(file); });
      EXPECT_NE(message.find(file.string()), std::string::npos) << message;
      EXPECT_TRUE(message.size() > strlen(c.error) && message.ends_with(c.error)) << message;
      continue;
    }
    EXPECT_EQ(ReadSmtpPassword(file), QString::fromUtf8(c.read));
    if (*c.read) {
      EXPECT_EQ(ModeOf(file), 0600u);
      EXPECT_EQ(Contents(file), c.read);
    } else {
      EXPECT_FALSE(fs::exists(fs::symlink_status(file)));
    }
    for (const auto& e : fs::directory_iterator(dir.path()))  // no temporary file left
      EXPECT_EQ(e.path().filename().string().find(".tmp"), std::string::npos) << e.path();
  }
}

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
  store.Restart();
  const QJsonObject peer = DbfReadPeer({store.Kq("SMTPConfig.DBF")}).value(QStringLiteral("SMTPConfig.DBF")).toObject();
  const QJsonArray rows = peer.value(QStringLiteral("records")).toArray();
  ASSERT_EQ(rows.size(), 1);
  EXPECT_EQ(rows[0].toObject().value(QStringLiteral("PASSWORD")).toString(), QString());
  EXPECT_EQ(rows[0].toObject().value(QStringLiteral("SMTPPORT")).toInt(), 465);
  EXPECT_EQ(store.dm->SmtpPassword(), QStringLiteral("0ld-Clear"));
  EXPECT_EQ(engine.SmtpPassword(), QStringLiteral("0ld-Clear"));
}

}  // namespace
}  // namespace orv::store
