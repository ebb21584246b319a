#pragma once
// The file an export run writes: "<MailReports folder>/<name>.xls" (kExportSpreadsheet) or
// ".pdf" (kExportPdf). The name is a plain file name, so an export can never write outside
// MailReports.
#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

namespace orv::reports {

// Export types. The values are stored (EXPORTTYPE of Task.DBF rows) and passed to the mail
// engine, so they never change.
inline constexpr uint8_t kExportSpreadsheet = 0;
inline constexpr uint8_t kExportPdf = 1;
// A run that writes no file: a preview, or a collection whose datasets are read afterwards.
inline constexpr uint8_t kExportNothing = 2;

// The target of export type `exportType` for `name` in `folder`; nullopt for any other type
// (nothing is written). Throws ExportError for an empty name or ".", a name holding "/", "\",
// "..", a control character or ":" (a drive), or one longer than 200 characters.
std::optional<QString> ExportPath(const QString& folder, uint8_t exportType, const QString& name);

// Removes an earlier file at `path`. Throws ExportError when one exists and cannot be removed.
void RemoveOldExport(const QString& path);

// Runs every write at the same time, the first on the calling thread and each other on a thread
// of its own, and returns when all have ended; then rethrows the error of the first write (in
// the order given) that failed. The writes only read what they share, so each file comes out as
// it would alone; one that fails leaves the others' files whole.
void WriteAtOnce(const std::vector<std::function<void()>>& writes);

}  // namespace orv::reports
