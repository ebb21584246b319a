/*
 * Serves catalogue texts in the active language and rewrites database server errors.
 * SQLServerError looks up the server's pattern for the code and the catalogue template named
 * "SQLError_<code>". It pulls the variable parts out of the server's message by aligning it with
 * the pattern, then substitutes them into the %ARGn slots. The common messages are resolved once,
 * at construction, through the member-pointer table.
 */
#include "framework/messages.h"

#include <utility>

#include "framework/localization.h"
#include "framework/messages_catalogue.h"

namespace orv::framework {

namespace {

// Linear scan: with duplicate names the first entry wins, and an unknown name gives nullptr.
const catalogue::Entry* FindEntry(const QString& name) {
  for (size_t i = 0; i < catalogue::kEntryCount; ++i)
    if (name == QLatin1String(catalogue::kEntries[i].name)) return &catalogue::kEntries[i];
  return nullptr;
}

// Which common message each field of RCommonMessages holds.
const std::pair<QString RCommonMessages::*, const char*> kCommonFields[] = {
    {&RCommonMessages::SettingsExistError, "IDS_0"},
    {&RCommonMessages::ConnectionFileError, "IDS_2"},
    {&RCommonMessages::ChangePasswordError, "IDS_3"},
    {&RCommonMessages::AdminPermissionsError, "IDS_4"},
    {&RCommonMessages::NewPasswordError, "IDS_5"},
    {&RCommonMessages::ConfirmPasswordError, "IDS_6"},
    {&RCommonMessages::MatchPasswordError, "IDS_7"},
    {&RCommonMessages::CheckReqFieldError, "IDS_8"},
    {&RCommonMessages::SelectExtractPathMessage, "IDS_10"},
    {&RCommonMessages::FinishExtractingMessage, "IDS_11"},
    {&RCommonMessages::CreatingFolderFailsError, "IDS_12"},
    {&RCommonMessages::DatabaseNotCompatible, "IDS_13"},
    {&RCommonMessages::DatabaseAlreadyUpdated, "IDS_14"},
    {&RCommonMessages::PreparationFailed, "IDS_15"},
    {&RCommonMessages::PreparationRequest, "IDS_16"},
    {&RCommonMessages::PreparationCompleted, "IDS_17"},
    {&RCommonMessages::UpdateVersionError, "IDS_18"},
    {&RCommonMessages::SEC_AddSechemaError, "IDS_19"},
    {&RCommonMessages::SEC_CreateLoginError, "IDS_20"},
    {&RCommonMessages::SEC_DropUserError, "IDS_21"},
    {&RCommonMessages::SEC_DropLoginError, "IDS_22"},
    {&RCommonMessages::SEC_DropAppRoleError, "IDS_23"},
    {&RCommonMessages::SEC_AddSecurityRoleError, "IDS_24"},
    {&RCommonMessages::SEC_DropGroupError, "IDS_25"},
    {&RCommonMessages::SEC_CreateAppRoleError, "IDS_26"},
    {&RCommonMessages::SEC_MissingGroupNameError, "IDS_27"},
    {&RCommonMessages::SEC_DeleteAdminsError, "IDS_28"},
    {&RCommonMessages::SEC_MissingModuleNameError, "IDS_29"},
    {&RCommonMessages::SEC_MissingModuleDescError, "IDS_30"},
    {&RCommonMessages::SEC_MissingLoginNameError, "IDS_31"},
    {&RCommonMessages::SEC_GroupWillBeDelete, "IDS_32"},
    {&RCommonMessages::SEC_CanntDeleteGroup, "IDS_33"},
    {&RCommonMessages::SEC_UserWillDeleted, "IDS_34"},
    {&RCommonMessages::SEC_CanntDeleteUser, "IDS_35"},
    {&RCommonMessages::Sec_UserInActiveError, "IDS_36"},
    {&RCommonMessages::SEC_MissingFormNameError, "IDS_37"},
    {&RCommonMessages::SEC_GroupNotValid, "IDS_38"},
    {&RCommonMessages::SEC_LoginExistSecurity, "IDS_39"},
    {&RCommonMessages::ChangePasswordFailed, "IDS_40"},
    {&RCommonMessages::ChangePasswordCompleted, "IDS_41"},
    {&RCommonMessages::ManagersPermissionsError, "IDS_42"},
    {&RCommonMessages::Q_CloseActiveConnection, "IDS_43"},
    {&RCommonMessages::I_OperationCancelled, "IDS_44"},
    {&RCommonMessages::E_BackupDirectoryPath, "IDS_45"},
    {&RCommonMessages::TheReportDesignWillBeRemoved, "IDS_46"},
    {&RCommonMessages::TheApplicationversionIsNotCompatibleWithDatabaseVersion, "IDS_47"},
};

}  // namespace

// Texts are taken in the language active now; fields with no pair in kCommonFields stay empty.
TOVMessagesData::TOVMessagesData(const TOVLocalization& localization) : localization_(localization) {
  for (const auto& [field, entry] : kCommonFields) common_.*field = Text(QLatin1String(entry));
}

QString TOVMessagesData::Text(const QString& name) const {
  const catalogue::Entry* e = FindEntry(name);
  if (!e) return QString();
  if (localization_.ActiveLang() == QLatin1String(kArabic) && *e->arabic) return QString::fromUtf8(e->arabic);
  return QString::fromUtf8(e->english);
}

QStringList TOVMessagesData::EntryNames() {
  QStringList names;
  for (size_t i = 0; i < catalogue::kEntryCount; ++i) names << QLatin1String(catalogue::kEntries[i].name);
  return names;
}

QString TOVMessagesData::FindServerMessage(int code) {
  // The first pattern with a matching code is returned.
  for (size_t i = 0; i < catalogue::kServerPatternCount; ++i)
    if (catalogue::kServerPatterns[i].code == code) return QString::fromUtf8(catalogue::kServerPatterns[i].pattern);
  return QString();
}

// Walks the pattern one placeholder at a time; each literal run is searched for in the message,
// and whatever precedes it is a detail. E.g. pattern "Table '%.*ls' is locked" with message "Table
// 'Orders' is locked": the literal "Table '" is found at 0 (empty, dropped), the message becomes
// "Orders' is locked", and the pattern skips to "' is locked". That final literal is found at 6,
// which yields "Orders".
QStringList TOVMessagesData::ExtractMessageArguments(QString pattern, QString message) {
  QStringList details;
  auto keep = [&](const QString& text) {
    const QString d = text.trimmed();
    if (!d.isEmpty()) details << d;
  };
  // Ends when the pattern is used up, after the last literal, or at an unclosed placeholder.
  while (!pattern.isEmpty()) {
    const int percent = pattern.indexOf(QLatin1Char('%'));
    if (percent < 0) {
      const int at = message.indexOf(pattern);
      if (at >= 0) keep(message.left(at));
      break;
    }
    // The character before the placeholder is the one that ends it (a blank at the start).
    const QChar closing = percent > 0 ? pattern[percent - 1] : QLatin1Char(' ');
    const QString literal = pattern.left(percent);
    pattern.remove(0, percent);
    // A literal not found in the message leaves the message as it is and yields nothing.
    const int at = message.indexOf(literal);
    if (at >= 0) {
      keep(message.left(at));
      message = message.mid(at + literal.size());
    }
    // The placeholder runs up to the closing character; if the pattern has none left, the whole
    // rest of the message becomes the last detail.
    const int end = pattern.indexOf(closing);
    if (end >= 0) {
      pattern = pattern.mid(end);
    } else {
      keep(message);
      pattern.clear();
    }
  }
  return details;
}

QString TOVMessagesData::SQLServerError(int AErrorCode, const QString& AErrorMessage) const {
  const QString pattern = FindServerMessage(AErrorCode);
  if (pattern.isEmpty()) return AErrorMessage;
  // The template name is built from the code, e.g. 1205 gives "SQLError_1205".
  QString text = Text(QStringLiteral("SQLError_%1").arg(AErrorCode));
  if (text.isEmpty()) return AErrorMessage;  // a pattern without a template (218, 219)
  const QStringList details = ExtractMessageArguments(pattern, AErrorMessage);
  // Details fill %ARG1, %ARG2, ... in order, each replacing only its first occurrence; details
  // without a slot are dropped and unfilled slots remain. E.g. "%ARG1 is locked" with ["Orders"]
  // gives "Orders is locked".
  for (int i = 0; i < details.size(); ++i) {
    const QString placeholder = QStringLiteral("%ARG%1").arg(i + 1);
    const int at = text.indexOf(placeholder);
    if (at >= 0) text.replace(at, placeholder.size(), details[i]);
  }
  return text;
}

}  // namespace orv::framework
