#pragma once
// The SMTP settings of a run: the first row of SMTPConfig.DBF, the password from the secrets
// file beside the own tables, and the CA file of orvenstar.ini.
#include <QString>

#include "mail/settings.h"

namespace orv::store {
class TdmZR;
}

namespace orv::engine {

struct SmtpConfig {
  QString host;      // SMTPHOST
  int port = 0;      // SMTPPORT
  QString userName;  // USERNAME: the login, the sender's name and the sender's address
  QString password;  // from KQDB/SMTPConfig.secret
};

// Reads the first live row of SMTPConfig.DBF through dm.tblGetSMTPConfig (closed again, also
// on error) and the stored password. An empty table gives empty texts and port 0. Throws the
// table engine's error when the table cannot be read and StoreError for an unusable secrets file.
SmtpConfig ReadSmtpConfig(store::TdmZR& dm);

// The mail library's settings for `config`: STARTTLS required, the certificate verified
// against the system store and `caFile` (may be empty), connect and read time-outs of 10 s.
mail::SmtpSettings MailSettings(const SmtpConfig& config, const QString& caFile);

}  // namespace orv::engine
