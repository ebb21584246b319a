#pragma once
// Submits one message to an SMTP server over libcurl: STARTTLS, AUTH, MAIL, RCPT, DATA, QUIT on
// a connection of its own.
#include "mail/message.h"
#include "mail/settings.h"
#include "mail/smtp_transcript.h"

namespace orv::mail {

// Builds and sends the message; every recipient must be accepted. Throws MailError naming what
// failed (bad field, connection, STARTTLS missing, certificate, authentication, a refused
// recipient, a time-out). Nothing is sent when the message or the settings are refused. The
// optional trace sees the dialogue with credentials redacted and without the body.
void SendMail(const SmtpSettings& settings, const Message& message,
              const ProtocolTrace& trace = {});

}  // namespace orv::mail
