#pragma once
// The SMTP settings of a run: the first row of SMTPConfig.DBF, the password from the secrets
// file beside the own tables, and the CA file of orvenstar.ini.
#include <QString>

#include "engine/progress_log.h"
#include "mail/settings.h"

namespace orv::store {
class TdmZR;
}

namespace orv::engine {

struct SmtpConfig {
  QString host;      // SMTPHOST
  int port = 0;      // SMTPPORT
  QString userName;  // USERNAME: the login, the sender's name and the sender's address
  QString password;  // from KQDB/SMTPConfig.secret, or left in PASSWORD by an older console
};

// Reads the first live row of SMTPConfig.DBF through dm.tblGetSMTPConfig (closed again, also
// on error) and the stored password. An empty table gives empty texts and port 0.
// A password an older console left in that row's PASSWORD is the run's password. When this
// user may write both SMTPConfig.DBF and the secrets file's folder, it first moves into the
// secrets file as at the console's start (store::MoveSmtpPasswordToSecrets); otherwise, or when
// the move fails, it stays in the table and `log` says why. Throws the table engine's error
// when the table cannot be read and StoreError for an unusable secrets file (when it is read).
SmtpConfig ReadSmtpConfig(store::TdmZR& dm, const ProgressLog& log);

// The mail library's settings for `config`: STARTTLS required, the certificate verified
// against the system store and `caFile` (may be empty), connect and read time-outs of 10 s.
mail::SmtpSettings MailSettings(const SmtpConfig& config, const QString& caFile);

}  // namespace orv::engine
