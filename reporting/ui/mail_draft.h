#pragma once
// Sending a report by e-mail through the user's own mail program: the report is saved as a
// PDF, and a mailto: draft asks the user to attach it (mailto: cannot carry attachments).
#include <QString>
#include <QUrl>

namespace orv::reporting {

// Where the PDF of a report titled `title` goes in `folder`: the title with characters that
// are unsafe in file names replaced by "_" ("Report" when nothing is left), plus ".pdf".
QString MailAttachmentPath(const QString& title, const QString& folder);
// A mailto: draft with the report's title as subject and a body naming the file to attach.
QUrl MailDraftUrl(const QString& title, const QString& attachmentPath);

}  // namespace orv::reporting
