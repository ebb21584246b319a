#include "data/database.h"

#include "data/error.h"
#include "xbase/names.h"

namespace orv::data {

std::filesystem::path Database::TablePath(const QString& tableName) const {
  const std::string file = xb::WithDefaultExtension(tableName.trimmed().toStdString());
  std::filesystem::path folder = xb::NormalizeFolderText(folder_.trimmed().toStdString());
  if (folder.empty()) folder = ".";
  return xb::ResolveInFolder(xb::ResolvePath(folder), file);
}

Database& Session::AddDatabase(const QString& alias, const QString& folder) {
  if (FindDatabase(alias)) throw DatasetError(QStringLiteral("Database '%1' already exists").arg(alias));
  databases_.push_back(std::make_unique<Database>(alias, folder));
  return *databases_.back();
}

Database* Session::FindDatabase(const QString& alias) const {
  for (const auto& db : databases_)
    if (db->alias().compare(alias, Qt::CaseInsensitive) == 0) return db.get();
  return nullptr;
}

Database& Session::DatabaseNamed(const QString& alias) const {
  Database* db = FindDatabase(alias);
  if (!db) throw DatasetError(QStringLiteral("Database '%1' not found").arg(alias));
  return *db;
}

}  // namespace orv::data
