#pragma once
// New files that appear complete or not at all and never replace an existing file: the bytes
// go to a temporary name in the same folder first and get their final name with link().
// Internal to the table engine.
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace xb {

// Opens a new, empty file beside `target` named target's file name + `tag` + a random number
// (mode 0666 less the umask), stores its path in *tmp and returns the descriptor. Throws
// XBaseError "cannot create <target>: ..." when the folder refuses it.
int CreateTemporary(const std::filesystem::path& target, std::string_view tag, std::filesystem::path* tmp);

// Gives the complete, closed file `tmp` the name `target` and drops the name `tmp`. Throws
// XBaseError "cannot create <target>: the file already exists" when anything has that name, and
// "cannot create <target>: <reason>" for other failures (file systems without hard links
// included); `tmp` is then left to the caller.
void PlaceNewFile(const std::filesystem::path& tmp, const std::filesystem::path& target);

// Writes `bytes` as the new file `target` through a temporary named with `tag`, syncs it and
// its folder. Throws XBaseError like PlaceNewFile; on failure no temporary is left behind.
void WriteNewFile(const std::filesystem::path& target, const std::vector<uint8_t>& bytes, std::string_view tag);

}  // namespace xb
