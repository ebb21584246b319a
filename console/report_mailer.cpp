/*
 * Reads the SMTP settings through engine::ReadSmtpConfig, builds one mail::Message with the report
 * file attached and hands it to mail::SendMail. SmtpReportMailer wraps that call in a lambda
 * holding the data module by reference.
 */
#include "console/report_mailer.h"

#include <QFileInfo>
#include <stdexcept>

#include "engine/smtp_config.h"
#include "framework/user_prompts.h"
#include "mail/message.h"
#include "mail/smtp_client.h"
#include "store/dm_zr.h"

namespace orv::console {

void SendReportFile(store::TdmZR& dm, const QString& file, const framework::MailDetails& details) {
  const engine::SmtpConfig config = engine::ReadSmtpConfig(dm, [](const QString& line) {
    qInfo("%s", qUtf8Printable(line));
  });
  // An empty host stops here, before any message is built or any connection is tried.
  if (config.host.isEmpty())
    throw std::runtime_error("No SMTP host is set: enter the server under \"SMTP Configurations\" first.");
  mail::Message message;
  // The SMTP user name is both the sender's name and address; the recipient gets an empty name and
  // a trimmed address.
  message.fromName = message.fromAddress = config.userName.toStdString();
  message.recipients = {{std::string(), details.address.trimmed().toStdString()}};
  message.subject = details.subject.toStdString();
  message.body = details.text.toStdString();
  message.attachments = {{file.toStdString(), QFileInfo(file).fileName().toStdString()}};
  mail::SendMail(engine::MailSettings(config, dm.settings.mailCaFile), message);
}

reporting::PreviewWindow::ReportMailer SmtpReportMailer(store::TdmZR& dm) {
  return [&dm](const QString& file, const framework::MailDetails& details) { SendReportFile(dm, file, details); };
}

}  // namespace orv::console
