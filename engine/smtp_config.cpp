#include "engine/smtp_config.h"

#include "engine/close_after.h"
#include "store/dm_zr.h"

namespace orv::engine {

namespace {

constexpr int kTimeoutMs = 10000;

}  // namespace

SmtpConfig ReadSmtpConfig(store::TdmZR& dm) {
  SmtpConfig config;
  {
    data::DbfDataset& table = dm.tblGetSMTPConfig;
    CloseAfter close(table);
    table.Close();
    table.SetFilter(QString());
    table.Open();
    table.First();
    if (!table.Eof()) {
      config.host = table.FieldByName(QStringLiteral("SMTPHOST")).AsString().trimmed();
      config.port = table.FieldByName(QStringLiteral("SMTPPORT")).AsInteger();
      config.userName = table.FieldByName(QStringLiteral("USERNAME")).AsString().trimmed();
    }
  }
  // PASSWORD in the table stays empty; the console keeps the password in the secrets file.
  config.password = dm.SmtpPassword();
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
