// Passwords are stored as salted PBKDF2 hashes; a plain-text password from an older table is
// accepted once and replaced by its hash at that login.
#include "store/login.h"
#include "store/password.h"
#include "store_fixture.h"

namespace orv::store {
namespace {

using namespace testing;

TEST(PasswordHash, StoredForm) {
  const QString a = HashPassword(QStringLiteral("tulip"));
  const QString b = HashPassword(QStringLiteral("  tulip "));
  EXPECT_EQ(a.size(), 30);
  EXPECT_TRUE(a.startsWith(QStringLiteral("$S")));  // 2^18 iterations
  EXPECT_NE(a, b);                                  // a fresh salt each time
  EXPECT_TRUE(PasswordMatches(a, QStringLiteral("tulip")) && PasswordMatches(b, QStringLiteral("tulip")));
  struct {
    QString text;
    bool hash;
  } cases[] = {
      {a, true},
      {HashPassword(QStringLiteral("x"), kMinPasswordCost), true},
      {QStringLiteral("tulip"), false},
      {a.left(29), false},                                  // one character short
      {QStringLiteral("#") + a.mid(1), false},              // other marker
      {a.left(1) + QStringLiteral("Z") + a.mid(2), false},  // cost 2^25 is refused
      {a.left(1) + QStringLiteral("I") + a.mid(2), false},  // cost 2^8 is refused
      {a.left(10) + QStringLiteral("=") + a.mid(11), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsPasswordHash(c.text), c.hash) << c.text.toStdString();
}

enum class Stored { Hash, Plain, None };

struct LoginCase {
  const char* name;
  int user;              // 3 is the planted user; 1 and 2 are built in
  Stored stored;         // how user 3's password is kept
  const char* password;  // user 3's password
  bool active;
  const char* typed;
  LoginCheck expected;
  bool hashedAfter;      // afterwards the stored PASSWORD is a hash that `typed` matches
  const char* adminSetting = "tulip";
};

TEST(Login, PasswordCheckAndOneTimeUpgrade) {
  const std::vector<LoginCase> cases = {
      {"hash, right password", 3, Stored::Hash, "s3cret", true, "s3cret", LoginCheck::Accepted, true},
      {"hash, surrounding blanks are trimmed", 3, Stored::Hash, "s3cret", true, " \ts3cret  ", LoginCheck::Accepted, true},
      {"hash, other letter case", 3, Stored::Hash, "s3cret", true, "S3cret", LoginCheck::Refused, false},
      {"hash, nothing typed", 3, Stored::Hash, "s3cret", true, "", LoginCheck::Refused, false},
      {"hash, inactive user", 3, Stored::Hash, "s3cret", false, "s3cret", LoginCheck::Refused, true},
      {"plain text, right password: upgraded", 3, Stored::Plain, "s3cret", true, "s3cret", LoginCheck::Accepted, true},
      {"plain text with blanks: upgraded", 3, Stored::Plain, " s3cret", true, "s3cret ", LoginCheck::Accepted, true},
      {"plain text looking like a hash's start", 3, Stored::Plain, "$Sabc", true, "$Sabc", LoginCheck::Accepted, true},
      {"plain text, wrong password: kept", 3, Stored::Plain, "s3cret", true, "s3cre", LoginCheck::Refused, false},
      {"plain text, inactive user: kept", 3, Stored::Plain, "s3cret", false, "s3cret", LoginCheck::Refused, false},
      {"no such user", 77, Stored::None, "", true, "x", LoginCheck::UnknownUser, false},
      {"built-in user 1", 1, Stored::None, "", true, "*", LoginCheck::Accepted, true},
      {"administrator with the default password", 2, Stored::None, "", true, "tulip", LoginCheck::Accepted, true},
      {"administrator's password comes from the settings", 2, Stored::None, "", true, "tulip", LoginCheck::Refused, false,
       "Gr33n-Door"},
      {"administrator with the password of the settings", 2, Stored::None, "", true, "Gr33n-Door", LoginCheck::Accepted, true,
       "Gr33n-Door"},
  };
  for (const LoginCase& c : cases) {
    SCOPED_TRACE(c.name);
    Settings settings;
    settings.adminDefaultPassword = QLatin1String(c.adminSetting);
    settings.passwordCost = kMinPasswordCost;  // the rules, not the cost, are under test here
    Store store(settings);
    TdmZR& dm = *store.dm;
    if (c.stored != Stored::None) {
      PlantRow(store.Kq("AGENTS.DBF"), {{"ID", 3}, {"NAME", QStringLiteral("clerk")}, {"LEVEL", 1}, {"ACTIVE", c.active}});
      const QString kept = c.stored == Stored::Hash ? HashPassword(QLatin1String(c.password), kMinPasswordCost) : QLatin1String(c.password);
      PlantText(store.Kq("AGENTS.DBF"), 3, "PASSWORD", kept.toStdString());
    }
    auto storedPassword = [&] {
      auto t = xb::Table::Open(store.Kq("AGENTS.DBF"), xb::OpenMode::ReadOnly);
      for (uint32_t r = 1; r <= t->RecordCount(); ++r)
        if (xb::GetInteger(t->ReadRecord(r), t->fields()[0]) == c.user)
          return QString::fromStdString(xb::GetTrimmedText(t->ReadRecord(r), t->fields()[2], t->codec()));
      return QString();
    };
    const QString before = storedPassword();

    EXPECT_EQ(VerifyAndUpgradePassword(dm, c.user, QLatin1String(c.typed)), c.expected);
    const QString after = storedPassword();
    if (c.expected == LoginCheck::UnknownUser) continue;
    EXPECT_EQ(dm.tblAgents.FieldByName(QStringLiteral("ID")).AsInteger(), c.user);  // the current row for the rights
    EXPECT_EQ(IsPasswordHash(after) && PasswordMatches(after, QLatin1String(c.typed)), c.hashedAfter) << after.toStdString();
    if (c.expected != LoginCheck::Accepted || IsPasswordHash(before)) {
      EXPECT_EQ(after, before);  // only an accepted plain text changes
    } else {
      EXPECT_EQ(after[1], QChar(u'A' + kMinPasswordCost)) << "upgraded with the settings' cost";
    }
    if (c.expected == LoginCheck::Accepted) {
      // The upgrade happens once: the next login keeps the stored hash.
      EXPECT_EQ(VerifyAndUpgradePassword(dm, c.user, QLatin1String(c.typed)), LoginCheck::Accepted);
      EXPECT_EQ(storedPassword(), after);
    }
  }
}

// Whatever window sets a password, the table receives its hash, at the production cost.
TEST(Login, PasswordSetThroughTheTableIsStoredHashed) {
  Store store;
  data::DbfDataset& h = store.dm->tblAgents;
  h.Open();
  ASSERT_TRUE(h.Locate(QStringLiteral("ID"), {2}));
  h.Edit();
  Fill(h, {{"PASSWORD", "  Blue-Sky "}});
  h.Post();
  const QString stored = h.FieldByName(QStringLiteral("PASSWORD")).AsString();
  EXPECT_TRUE(IsPasswordHash(stored));
  EXPECT_EQ(stored[1], QChar(u'A' + kPasswordCost));
  EXPECT_TRUE(PasswordMatches(stored, QStringLiteral("Blue-Sky")));
  EXPECT_EQ(VerifyAndUpgradePassword(*store.dm, 2, QStringLiteral("tulip")), LoginCheck::Refused);
  EXPECT_EQ(VerifyAndUpgradePassword(*store.dm, 2, QStringLiteral("Blue-Sky")), LoginCheck::Accepted);
}

}  // namespace
}  // namespace orv::store
