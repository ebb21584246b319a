// The interface language per user, its restart, and the catalogue's server messages.
#include <gtest/gtest.h>

#include <QDir>
#include <QGuiApplication>
#include <QSettings>

#include "framework/localization.h"
#include "framework/messages.h"
#include "testsupport/temp_folder.h"

namespace orv::framework {
namespace {

// Records each restart request as program|folder instead of restarting.
struct Restarts {
  QStringList calls;
  // The callback captures `this`, so the Restarts object must outlive every TOVLocalization it is
  // given.
  TOVLocalization::Restart fn() {
    return [this](const QString& program, const QString& folder) { calls << program + QLatin1Char('|') + folder; };
  }
};

// Each call opens its own QSettings on the same ini file, so the test reads the stored values
// apart from the object under test.
std::unique_ptr<QSettings> Ini(const testsupport::TempFolder& tmp) {
  return std::make_unique<QSettings>(tmp.filePath(QStringLiteral("lang.ini")), QSettings::IniFormat);
}

TEST(Localization, FirstUseStoresEnglishAndAChangeIsStoredAndRestarts) {
  testsupport::TempFolder tmp;
  Restarts restarts;
  {
    // With an empty ini the constructor picks English and stores it at once, without a restart.
    TOVLocalization lang(QStringLiteral("/opt/orvenstar/korvane"), Ini(tmp), restarts.fn());
    EXPECT_EQ(lang.ActiveLang(), QStringLiteral("English"));
    EXPECT_EQ(Ini(tmp)->value(QStringLiteral("Language")).toString(), QStringLiteral("English"));
    EXPECT_TRUE(restarts.calls.isEmpty());
    lang.SetActiveLang(QStringLiteral("English"));  // no change: nothing happens
    EXPECT_TRUE(restarts.calls.isEmpty());
    // A real change is stored and then a restart is asked for, with the program path and the
    // current directory.
    lang.SetActiveLang(QStringLiteral("Arabic"));
    EXPECT_EQ(Ini(tmp)->value(QStringLiteral("Language")).toString(), QStringLiteral("Arabic"));
    ASSERT_EQ(restarts.calls.size(), 1);
    EXPECT_EQ(restarts.calls[0], QStringLiteral("/opt/orvenstar/korvane|") + QDir::currentPath());
    // An unknown language name throws std::invalid_argument.
    EXPECT_THROW(lang.SetActiveLang(QStringLiteral("Klingon")), std::invalid_argument);
  }
  // The next start applies the stored language without another restart.
  TOVLocalization again(QStringLiteral("/opt/orvenstar/korvane"), Ini(tmp), restarts.fn());
  // The second object reads Arabic from the file and applies it, which turns the application
  // right-to-left, and asks for no restart.
  EXPECT_EQ(again.ActiveLang(), QStringLiteral("Arabic"));
  EXPECT_EQ(QGuiApplication::layoutDirection(), Qt::RightToLeft);
  EXPECT_EQ(restarts.calls.size(), 1);
  // Back to English and left-to-right so later tests start in the usual state.
  again.SetActiveLang(QStringLiteral("English"));
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

TEST(Localization, ProgramNames) {
  // ProgramName keeps the base file name up to its first dot, so "a.b.c" gives "a" and an
  // extension is dropped.
  EXPECT_EQ(TOVLocalization::ProgramName(QStringLiteral("/opt/x/korvane")), QStringLiteral("korvane"));
  EXPECT_EQ(TOVLocalization::ProgramName(QStringLiteral("/opt/x/Korvane.exe")), QStringLiteral("Korvane"));
  EXPECT_EQ(TOVLocalization::ProgramName(QStringLiteral("/opt/x/a.b.c")), QStringLiteral("a"));
}

TEST(Messages, SQLServerErrorFillsTheTemplateInTheActiveLanguage) {
  testsupport::TempFolder tmp;
  Restarts restarts;
  TOVLocalization lang(QStringLiteral("korvane"), Ini(tmp), restarts.fn());
  TOVMessagesData messages(lang);
  // Each case pairs a server error number and its raw message with the expected text: a known
  // number rewrites the message through its template with the values taken from it, while 99999
  // has no pattern and comes back unchanged.
  const struct {
    int code;
    const char* message;
    const char* expected;
  } cases[] = {
      {2601, "Cannot insert duplicate key row in object 'dbo.T1' with unique index 'IX1'.",
       "Cannot insert duplicate key row in object 'dbo.T1' with unique index 'IX1'."},
      {229, "The SELECT permission was denied on the object 'Sales', database 'hq', schema 'dbo'.",
       "Permission SELECT was denied on the object 'Sales' of database 'hq', schema 'dbo'."},
      {4060, "Cannot open database \"hq\" requested by the login. The login failed.", "The database \"hq\" cannot be opened; the login failed."},
      {8115, "Arithmetic overflow error converting expression to data type int.", "The value is too large to convert expression to int."},
      {18460, "Login failed. The number of simultaneous users already equals the 5 registered licenses for this server.",
       "Login failed: all 5 licences of the server are in use."},
      {8134, "Divide by zero error encountered.", "A division by zero occurred."},
      {99999, "Something odd.", "Something odd."},  // no pattern: the server's own message
      {218, "Could not find the type 'money2'. Either it does not exist or you do not have the necessary permission.",
       "Could not find the type 'money2'. Either it does not exist or you do not have the necessary permission."},
  };
  for (const auto& c : cases)
    EXPECT_EQ(messages.SQLServerError(c.code, QString::fromUtf8(c.message)).toStdString(), c.expected) << c.code;

  // ExtractMessageArguments matches the message against the pattern for 2601 and returns the
  // quoted values in order, object first, then index.
  EXPECT_EQ(TOVMessagesData::ExtractMessageArguments(TOVMessagesData::FindServerMessage(2601),
                                                     QStringLiteral("Cannot insert duplicate key row in object 'T1' with unique index 'IX1'.")),
            (QStringList{QStringLiteral("T1"), QStringLiteral("IX1")}));
  // Common messages keep printf-style placeholders such as %s as they are.
  EXPECT_EQ(messages.RCommonMsg().CheckReqFieldError, QStringLiteral("Field '%s' must have a value"));
  EXPECT_EQ(messages.RCommonMsg().Sec_UserInActiveError, QStringLiteral("This user is deactivated."));
  // Some common messages come from catalogue entries named by IDS number, so both routes must give
  // the same text.
  EXPECT_EQ(messages.RCommonMsg().PreparationRequest, messages.Text(QStringLiteral("IDS_16")));
  EXPECT_EQ(messages.RCommonMsg().SEC_AddSecurityRoleError, messages.Text(QStringLiteral("IDS_24")));
  // AuthenticationError has no text and stays empty.
  EXPECT_TRUE(messages.RCommonMsg().AuthenticationError.isEmpty());

  // Every server-error template of the catalogue has a pattern, and every entry both languages.
  for (const QString& name : TOVMessagesData::EntryNames()) {
    EXPECT_FALSE(messages.Text(name).isEmpty()) << name.toStdString();
    // mid(9) drops the nine characters of "SQLError_", so "SQLError_2601" gives 2601; the default
    // entry has no number and is skipped.
    if (name.startsWith(QLatin1String("SQLError_")) && name != QLatin1String("SQLError_Default"))
      EXPECT_FALSE(TOVMessagesData::FindServerMessage(name.mid(9).toInt()).isEmpty()) << name.toStdString();
  }
  // 106 entries in all; adding or removing a catalogue entry changes this count.
  EXPECT_EQ(TOVMessagesData::EntryNames().size(), 15 + 47 + 44);

  // The Arabic messages object is built after the switch, and its texts come from the Arabic side
  // of the catalogue.
  lang.SetActiveLang(QStringLiteral("Arabic"));
  const TOVMessagesData arabic(lang);
  EXPECT_EQ(arabic.SQLServerError(2601, QStringLiteral("Cannot insert duplicate key row in object 'T1' with unique index 'IX1'.")),
            QString::fromUtf8("لا يمكن إدراج صف بمفتاح مكرر في الكائن 'T1' ذي الفهرس الفريد 'IX1'."));
  EXPECT_EQ(arabic.Text(QStringLiteral("Yes")), QString::fromUtf8("نعم"));
  // Switching to Arabic turned the application right-to-left; this resets it for later tests.
  QGuiApplication::setLayoutDirection(Qt::LeftToRight);
}

}  // namespace
}  // namespace orv::framework
