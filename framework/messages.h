#pragma once
// TOVMessagesData: the message catalogue (each entry in English and Arabic) and SQLServerError,
// which turns a database server's error into the catalogue's message with the server's details
// put in place of "%ARG1", "%ARG2", ...
#include <QString>
#include <QStringList>

namespace orv::framework {

class TOVLocalization;

// RCommonMessages: the common messages, in their declaration order.
struct RCommonMessages {
  QString SettingsExistError, AuthenticationError, ConnectionFileError, ChangePasswordError, ChangePasswordFailed,
      ChangePasswordCompleted, AdminPermissionsError, NewPasswordError, ConfirmPasswordError, MatchPasswordError, ARABIC,
      ENGLISH, CheckReqFieldError, SelectExtractPathMessage, FinishExtractingMessage, CreatingFolderFailsError,
      DatabaseNotCompatible, DatabaseAlreadyUpdated, PreparationFailed, PreparationCompleted, PreparationRequest,
      UpdateVersionError, SEC_AddSechemaError, SEC_CreateLoginError, SEC_DropUserError, SEC_DropLoginError,
      SEC_AddSecurityRoleError, SEC_DropAppRoleError, SEC_DropGroupError, SEC_CreateAppRoleError,
      SEC_MissingGroupNameError, SEC_DeleteAdminsError, SEC_MissingModuleNameError, SEC_MissingModuleDescError,
      SEC_MissingLoginNameError, SEC_GroupWillBeDelete, SEC_CanntDeleteGroup, SEC_UserWillDeleted, SEC_CanntDeleteUser,
      Sec_UserInActiveError, SEC_MissingFormNameError, SEC_GroupNotValid, SEC_LoginExistSecurity, ManagersPermissionsError,
      Q_CloseActiveConnection, I_OperationCancelled, E_BackupDirectoryPath, TheReportDesignWillBeRemoved,
      TheApplicationversionIsNotCompatibleWithDatabaseVersion;
};

class TOVMessagesData {
 public:
  // The catalogue in `localization`'s active language (which must outlive this object).
  explicit TOVMessagesData(const TOVLocalization& localization);

  // Entry `name` in the active language; its English text when it has no other; "" when the
  // catalogue has no such entry.
  QString Text(const QString& name) const;
  // Every entry name of the catalogue.
  static QStringList EntryNames();
  const RCommonMessages& RCommonMsg() const { return common_; }

  // The server's message pattern for error `code` ("" when there is none).
  static QString FindServerMessage(int code);
  // The details of `message`, found by aligning it with `pattern`.
  static QStringList ExtractMessageArguments(QString pattern, QString message);
  // The catalogue's message for server error `AErrorCode` with the details of `AErrorMessage`;
  // `AErrorMessage` unchanged when the code has no pattern or no template.
  QString SQLServerError(int AErrorCode, const QString& AErrorMessage) const;

 private:
  const TOVLocalization& localization_;
  RCommonMessages common_;
};

}  // namespace orv::framework
