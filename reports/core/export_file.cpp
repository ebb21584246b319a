/*
 * Builds and guards the file an export run writes. ExportPath turns an export type into an
 * extension, checks the name and joins both to the folder. RemoveOldExport clears whatever already
 * sits at that path, and WriteAtOnce hands a list of writes to reporting::RunAtOnce.
 */
#include "reports/core/export_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "reporting/run_at_once.h"
#include "reports/core/report_errors.h"

namespace orv::reports {

namespace {

// Throws at the first rule the name breaks, so the message gives one reason only.
void CheckName(const QString& name) {
  auto refuse = [&](const QString& why) {
    throw ExportError(QStringLiteral("The export file name \"%1\" is refused: %2").arg(name, why));
  };
  if (name.trimmed().isEmpty()) refuse(QStringLiteral("it is empty"));
  // Trimming first makes " . " count as "." too; ".." is caught further down.
  if (name.trimmed() == QStringLiteral(".")) refuse(QStringLiteral("it names a folder"));
  if (name.size() > 200) refuse(QStringLiteral("it is longer than 200 characters"));
  // Also refuses a harmless name such as "a:b".
  if (name.contains(u'/') || name.contains(u'\\') || name.contains(u':'))
    refuse(QStringLiteral("it must name a file inside MailReports, without a folder or drive"));
  // Refuses any two dots in a row, so "a..b" is refused along with "..".
  if (name.contains(QStringLiteral(".."))) refuse(QStringLiteral("it must not hold \"..\""));
  for (QChar c : name)
    if (c.unicode() < 0x20 || c.unicode() == 0x7F) refuse(QStringLiteral("it holds a control character"));
}

}  // namespace

std::optional<QString> ExportPath(const QString& folder, uint8_t exportType, const QString& name) {
  // kExportNothing or any unknown type returns nullopt before the name is checked, so such a run
  // never throws for its name.
  const char* ext = exportType == kExportSpreadsheet ? ".xls" : exportType == kExportPdf ? ".pdf" : nullptr;
  if (!ext) return std::nullopt;
  CheckName(name);
  // The extension is added after the length check, so a 200-character name yields a 204-character
  // file name.
  return QDir(folder).filePath(name + QLatin1String(ext));
}

void RemoveOldExport(const QString& path) {
  const QFileInfo info(path);
  // A dangling link does not exist but is still a link, so it is removed too.
  if (!info.exists() && !info.isSymLink()) return;
  // isDir follows links, so a link to a folder is refused as well.
  if (info.isDir())
    throw ExportError(QStringLiteral("Cannot export to %1: a folder of that name is in the way").arg(path));
  QFile file(path);
  if (!file.remove())
    throw ExportError(QStringLiteral("Cannot remove the earlier export %1: %2").arg(path, file.errorString()));
}

void WriteAtOnce(const std::vector<std::function<void()>>& writes) { reporting::RunAtOnce(writes); }

}  // namespace orv::reports
