#include "store/branch_folder.h"

#include "store/dm_zr.h"
#include "xbase/names.h"

namespace orv::store {

std::filesystem::path FolderOf(const data::Database& db) {
  std::filesystem::path p(xb::NormalizeFolderText(db.folder().trimmed().toStdString()));
  return p.empty() ? std::filesystem::path(".") : p;
}

std::filesystem::path BranchFolder(const TdmZR& dm, const QString& estDir) {
  const QString dir = dm.settings.MapDrive(estDir.trimmed()).trimmed();
  if (dir.isEmpty()) return {};
  std::filesystem::path p(xb::NormalizeFolderText(dir.toStdString()));
  if (p.is_relative()) {
    p = FolderOf(dm.dbZR) / p;
  }
  return xb::ResolvePath(p.lexically_normal());
}

}  // namespace orv::store
