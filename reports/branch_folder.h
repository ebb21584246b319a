#pragma once
// The data folder an ESTBCNFG.DBF row's EST_DIR names, as the programs resolve it: a drive
// letter mapped by the settings, backslashes as separators, a relative folder taken relative
// to the headquarters folder, the spelling on disk found case-insensitively.
#include <QString>
#include <filesystem>

namespace orv::store {
class TdmZR;
}

namespace orv::reports {

// The folder of `estDir` for the headquarters folder of `dm` (dbZR); empty for a blank EST_DIR
// (never the headquarters folder itself). The folder need not exist.
std::filesystem::path BranchDataFolder(const store::TdmZR& dm, const QString& estDir);

}  // namespace orv::reports
