#include "reports/branch_folder.h"

#include "store/dm_zr.h"
#include "xbase/names.h"

namespace orv::reports {

std::filesystem::path BranchDataFolder(const store::TdmZR& dm, const QString& estDir) {
  namespace fs = std::filesystem;
  const QString dir = dm.settings.MapDrive(estDir.trimmed()).trimmed();
  if (dir.isEmpty()) return {};
  fs::path p(xb::NormalizeFolderText(dir.toStdString()));
  if (p.is_relative()) {
    fs::path hq(xb::NormalizeFolderText(dm.dbZR.folder().trimmed().toStdString()));
    p = (hq.empty() ? fs::path(".") : hq) / p;
  }
  return xb::ResolvePath(p.lexically_normal());
}

}  // namespace orv::reports
