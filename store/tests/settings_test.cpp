// orvenstar.ini beside the programs: defaults, every key, and values that are refused.
#include <fstream>

#include "store/error.h"
#include "store/settings.h"
#include "store_fixture.h"

namespace orv::store {
namespace {

using namespace testing;

// When ini is not null it is written verbatim as orvenstar.ini. check runs only when error is
// empty; otherwise Load must throw and its message is matched in full.
struct SettingsCase {
  const char* name;
  const char* ini;  // nullptr: no file
  std::function<void(const Settings&)> check;
  const char* error = "";  // expected message after "<path>: "
};

TEST(Settings, LoadedFromTheIniBesideThePrograms) {
  const std::vector<SettingsCase> cases = {
      {"no file: the defaults", nullptr,
       [](const Settings& s) {
         EXPECT_EQ(s.adminDefaultPassword, QStringLiteral("tulip"));
         EXPECT_EQ(s.ctodFormat, xb::CtodFormat::DMY);
         EXPECT_EQ(s.lockTimeoutMs, 5000);
         EXPECT_TRUE(s.codePageOverride.isEmpty() && s.mailCaFile.isEmpty() && s.driveMap.isEmpty());
         EXPECT_EQ(s.defaultCodePage, QStringLiteral("WINDOWS-1252"));
       }},
      {"every key",
       "[Tables]\nCodePageOverride=CP1256\nDefaultCodePage=CP437\nCtodFormat=mdy\nLockTimeoutMs=250\n"
       "[Mail]\nCaFile=/etc/ssl/hq,chain.pem\n[Security]\nAdminDefaultPassword=Gr33n Door\n[DriveMap]\nc=/srv/pos\nD=/mnt/d/\n",
       [](const Settings& s) {
         EXPECT_EQ(s.codePageOverride, QStringLiteral("CP1256"));
         EXPECT_EQ(s.defaultCodePage, QStringLiteral("CP437"));
         EXPECT_EQ(s.ctodFormat, xb::CtodFormat::MDY);
         EXPECT_EQ(s.lockTimeoutMs, 250);
         EXPECT_EQ(s.mailCaFile, QStringLiteral("/etc/ssl/hq,chain.pem"));  // a comma is no list separator here
         EXPECT_EQ(s.adminDefaultPassword, QStringLiteral("Gr33n Door"));
         EXPECT_EQ(s.MapDrive(QStringLiteral("C:\\POS\\B1\\")), QStringLiteral("/srv/pos/POS\\B1\\"));
         EXPECT_EQ(s.MapDrive(QStringLiteral("d:")), QStringLiteral("/mnt/d/"));
         EXPECT_EQ(s.MapDrive(QStringLiteral("E:\\X")), QStringLiteral("E:\\X"));
         EXPECT_EQ(s.MapDrive(QStringLiteral("B1")), QStringLiteral("B1"));
         // TableOptions hands the table keys on to the xbase engine as its Options.
         const xb::Options o = s.TableOptions();
         EXPECT_EQ(o.codePageOverride, "CP1256");
         EXPECT_EQ(o.lockTimeoutMs, 250);
       }},
      {"unknown CTOD order", "[Tables]\nCtodFormat=DDMMYY\n", nullptr, "Tables/CtodFormat is \"DDMMYY\"; it must be DMY, MDY or YMD"},
      {"lock time-out that is no number", "[Tables]\nLockTimeoutMs=soon\n", nullptr,
       "Tables/LockTimeoutMs is \"soon\"; it must be a number of milliseconds from 0 to 600000"},
      {"unknown code page", "[Tables]\nCodePageOverride=NO-SUCH-PAGE\n", nullptr,
       "Tables/CodePageOverride names the code page \"NO-SUCH-PAGE\", which this system does not know"},
      {"empty administrator password", "[Security]\nAdminDefaultPassword=\n", nullptr,
       "Security/AdminDefaultPassword is empty; the administrator needs a password"},
      {"drive map key that is no letter", "[DriveMap]\nCD=/x\n", nullptr, "DriveMap/CD is not a drive letter"},
  };
  for (const SettingsCase& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TempFolder dir;
    // The temporary stream is flushed and closed at the end of this statement, before Load reads
    // the folder.
    if (c.ini) std::ofstream(dir.path() / "orvenstar.ini") << c.ini;
    // The expected message starts with the full path even when no file was written.
    const std::string path = (dir.path() / "orvenstar.ini").string();
    if (*c.error) {
      EXPECT_EQ(MessageOf([&] { Settings::Load(dir.qpath()); }), path + ": " + c.error);
    } else {
      c.check(Settings::Load(dir.qpath()));
    }
  }
}

// BitOf gives 1 << n for n from 0 to 30 (26 gives 67108864) and 0 for 31 or a negative n. That is
// why the session's centre 31 is in every loaded centre list, even with mask 0.
TEST(Common, BitOfGivesASingleBitUpTo30) {
  const std::pair<int, int> cases[] = {{0, 1}, {1, 2}, {26, 67108864}, {30, 1 << 30}, {31, 0}, {-1, 0}};
  for (const auto& [n, bit] : cases) EXPECT_EQ(BitOf(n), bit) << n;
  // A default Common has no user, is not started and has no recipients. Its unloaded rights are
  // All, so the company filter text is empty.
  Common fresh;
  EXPECT_EQ(fresh.ViCurrentUserID, 0);
  EXPECT_FALSE(fresh.VbSystemStarted);
  EXPECT_TRUE(fresh.VarrRecipients.empty());
  // Rights not loaded limit nothing (the mail engine never loads them).
  for (const AccessList* l : {&fresh.UserCompanies, &fresh.UserBranches, &fresh.UserRevCenters}) EXPECT_TRUE(l->all());
  EXPECT_EQ(fresh.VsUserCompaniesFilter(), QString());
}

}  // namespace
}  // namespace orv::store
