#pragma once
// The data folder a branch's EST_DIR names, as both programs resolve it.
#include <QString>
#include <filesystem>

namespace orv::data {
class Database;
}

namespace orv::store {

class TdmZR;

// EST_DIR with its drive mapped (orvenstar.ini), backslashes as separators, a relative folder
// taken from the headquarters folder (dbZR) and each component matched in any letter case;
// empty when EST_DIR is empty (never the headquarters folder itself).
std::filesystem::path BranchFolder(const TdmZR& dm, const QString& estDir);

// The folder a database of the data module points at (headquarters, own tables), as a path;
// "." when it names none.
std::filesystem::path FolderOf(const data::Database& db);

}  // namespace orv::store
