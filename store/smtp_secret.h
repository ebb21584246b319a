#pragma once
// The SMTP password lives outside SMTPConfig.DBF (whose PASSWORD field stays empty) in the
// file "SMTPConfig.secret" beside the own tables: the password as UTF-8 text, no newline.
// Both programs read it there, often as two users (the console's and the scheduled runner's)
// who share it through a group:
//  - its owner is the user running the program, root, or a user whose file is shared with
//    this one through a group this user belongs to;
//  - mode 0640 at most: owner read/write, group read, nothing for others, no execute bits;
//  - a regular file, never a symbolic link.
#include <QString>
#include <filesystem>

namespace orv::data {
class Database;
}

namespace orv::store {

class TdmZR;

inline constexpr char kSmtpSecretFile[] = "SMTPConfig.secret";

// The secrets file in the folder of `ownTables` (the database of KQDB).
std::filesystem::path SmtpSecretPath(const data::Database& ownTables);

// The stored password; "" when there is no file. Throws StoreError naming the file and the
// rule it breaks (never the password) when it breaks one of the rules above or cannot be read.
QString ReadSmtpPassword(const std::filesystem::path& file);

// Replaces the stored password: written to a new file created exclusively beside it, flushed,
// then renamed over it. The new file has mode 0600, or 0640 and the old file's group when the
// old file was group-readable (so a group that shared it keeps reading it); without an old file,
// 0640 and the folder's group when the folder is set-group-ID. An empty password removes the
// file. Throws StoreError; the old file is untouched then.
void WriteSmtpPassword(const std::filesystem::path& file, const QString& password);

// Moves an SMTP password that an older console left in SMTPConfig.DBF into the file and empties
// the field, through dm.tblSMTPconfig and its before-post event (left open or closed as it
// was). Rows are walked from the last, so the first row's password (the one the engine uses)
// ends in the file. Returns whether a password was moved. Throws on error. The console calls
// it at start (PrepareDataStore), the engine when it finds a password there before that.
bool MoveSmtpPasswordToSecrets(TdmZR& dm);

}  // namespace orv::store
