#include "engine/smtp_config.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "data/table_use.h"
#include "store/dm_zr.h"
#include "store/smtp_secret.h"

namespace orv::engine {

namespace {

constexpr int kTimeoutMs = 10000;

// Why this user may not write `path`; "" when it may.
QString NoWriteAccess(const std::filesystem::path& path) {
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) == 0) return {};
  return QStringLiteral("%1: %2").arg(QString::fromStdString(path.string()), QString::fromLocal8Bit(std::strerror(errno)));
}

// A password an older console left in the table: moved into the secrets file when this user
// may write there, used for the run either way.
void TakeOverLeftPassword(store::TdmZR& dm, const std::filesystem::path& table, const ProgressLog& log) {
  const std::filesystem::path secret = store::SmtpSecretPath(dm.dbZRKQ);
  QString denied = NoWriteAccess(table);
  if (denied.isEmpty()) denied = NoWriteAccess(secret.parent_path());
  if (!denied.isEmpty()) {
    log(QStringLiteral("the SMTP password stays in SMTPConfig.DBF, where an older console left it: no write access to %1").arg(denied));
    return;
  }
  try {
    store::MoveSmtpPasswordToSecrets(dm);
    log(QStringLiteral("the SMTP password an older console left in SMTPConfig.DBF is moved to %1").arg(QString::fromStdString(secret.string())));
  } catch (const std::exception& e) {
    log(QStringLiteral("the SMTP password stays in SMTPConfig.DBF, where an older console left it: %1").arg(QString::fromUtf8(e.what())));
  }
}

}  // namespace

SmtpConfig ReadSmtpConfig(store::TdmZR& dm, const ProgressLog& log) {
  SmtpConfig config;
  QString leftInTable;
  std::filesystem::path tablePath;
  {
    data::OpenedFor use(dm.tblGetSMTPConfig, std::nullopt);
    data::DbfDataset& table = *use;
    tablePath = table.path();
    if (!table.Eof()) {
      config.host = table.FieldByName(QStringLiteral("SMTPHOST")).AsString().trimmed();
      config.port = table.FieldByName(QStringLiteral("SMTPPORT")).AsInteger();
      config.userName = table.FieldByName(QStringLiteral("USERNAME")).AsString().trimmed();
      leftInTable = table.FieldByName(QStringLiteral("PASSWORD")).AsString();
    }
  }
  if (leftInTable.isEmpty()) {
    config.password = dm.SmtpPassword();
  } else {
    TakeOverLeftPassword(dm, tablePath, log);
    config.password = leftInTable;
  }
  return config;
}

mail::SmtpSettings MailSettings(const SmtpConfig& config, const QString& caFile) {
  mail::SmtpSettings s;
  s.host = config.host.toStdString();
  s.port = config.port;
  s.username = config.userName.toStdString();
  s.password = config.password.toStdString();
  s.caFile = caFile.toStdString();
  s.security = mail::Security::RequireStartTls;
  s.connectTimeoutMs = kTimeoutMs;
  s.readTimeoutMs = kTimeoutMs;
  return s;
}

}  // namespace orv::engine
