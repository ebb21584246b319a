#include "store/branch_folder.h"

#include "store/dm_zr.h"
#include "xbase/names.h"

namespace orv::store {

std::filesystem::path BranchFolder(const TdmZR& dm, const QString& estDir) {
  const QString dir = dm.settings.MapDrive(estDir.trimmed()).trimmed();
  if (dir.isEmpty()) return {};
  std::filesystem::path p(xb::NormalizeFolderText(dir.toStdString()));
  if (p.is_relative()) {
    const std::filesystem::path hq(xb::NormalizeFolderText(dm.dbZR.folder().trimmed().toStdString()));
    p = (hq.empty() ? std::filesystem::path(".") : hq) / p;
  }
  return xb::ResolvePath(p.lexically_normal());
}

}  // namespace orv::store
