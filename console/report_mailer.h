#pragma once
// The preview's e-mail: a report file sent as an attachment with the console's SMTP settings
// (the first SMTPConfig.DBF row and its stored password; STARTTLS required, the server's
// certificate verified against the system's store and Mail/CaFile of orvenstar.ini).
#include <QString>

#include "reporting/ui/preview_window.h"

namespace orv::store {
class TdmZR;
}

namespace orv::framework {
struct MailDetails;
}

namespace orv::console {

// Sends `file` to `details.address` with its subject and text; the sender is the SMTP user
// name. Throws StoreError or the table engine's error for unreadable settings and MailError
// naming the step that failed; a missing host is refused before any connection.
void SendReportFile(store::TdmZR& dm, const QString& file, const framework::MailDetails& details);

// SendReportFile as the preview's mailer. `dm` must outlive it.
reporting::PreviewWindow::ReportMailer SmtpReportMailer(store::TdmZR& dm);

}  // namespace orv::console
