#include "reporting/ui/mail_draft.h"

#include <QDir>
#include <QRegularExpression>
#include <QUrlQuery>

namespace orv::reporting {

QString MailAttachmentPath(const QString& title, const QString& folder) {
  const QRegularExpression unsafe(QStringLiteral(R"([\\/:*?"<>|\x00-\x1f]+)"));
  QString base = title;
  base.replace(unsafe, QStringLiteral("_"));
  base = base.trimmed();
  while (base.startsWith('.')) base.remove(0, 1);
  if (base.isEmpty() || base == QStringLiteral("_")) base = QStringLiteral("Report");
  return QDir(folder).filePath(base + QStringLiteral(".pdf"));
}

QUrl MailDraftUrl(const QString& title, const QString& attachmentPath) {
  const QString subject = title.isEmpty() ? QStringLiteral("Report") : title;
  const QString body =
      QStringLiteral("Please find the report attached.\n\n(Attach this file before sending: %1)")
          .arg(QDir::toNativeSeparators(attachmentPath));
  QUrlQuery query;
  query.addQueryItem(QStringLiteral("subject"), QString::fromLatin1(QUrl::toPercentEncoding(subject)));
  query.addQueryItem(QStringLiteral("body"), QString::fromLatin1(QUrl::toPercentEncoding(body)));
  QUrl url(QStringLiteral("mailto:"));
  url.setQuery(query.query(QUrl::FullyEncoded), QUrl::StrictMode);
  return url;
}

}  // namespace orv::reporting
