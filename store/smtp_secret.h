#pragma once
// The SMTP password lives outside SMTPConfig.DBF (whose PASSWORD field stays empty) in the
// file "SMTPConfig.secret" beside the own tables: the password as UTF-8 text, no newline,
// readable and writable by its owner only. Both programs read it there.
#include <QString>
#include <filesystem>

namespace orv::data {
class Database;
}

namespace orv::store {

inline constexpr char kSmtpSecretFile[] = "SMTPConfig.secret";

// The secrets file in the folder of `ownTables` (the database of KQDB).
std::filesystem::path SmtpSecretPath(const data::Database& ownTables);

// The stored password; "" when there is no file. Throws StoreError when the file cannot be
// read, is not a regular file, belongs to another user or is open to group or others.
QString ReadSmtpPassword(const std::filesystem::path& file);

// Replaces the stored password: written to a new file created exclusively with mode 0600 beside
// it, flushed, then renamed over it. An empty password removes the file. Throws StoreError.
void WriteSmtpPassword(const std::filesystem::path& file, const QString& password);

}  // namespace orv::store
