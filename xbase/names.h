#pragma once
// File names inside folders copied from Windows: mixed case, backslashes.
#include <filesystem>
#include <string>
#include <string_view>

namespace xb {

// A stored folder text with backslashes turned into separators ("C:\POS\B1\" keeps no drive
// mapping here; callers map drives first). Trailing separators are kept as given.
std::string NormalizeFolderText(std::string_view stored);

// `name` with ".DBF" appended when it has no extension.
std::string WithDefaultExtension(std::string_view name, std::string_view ext = ".DBF");

// The existing entry of `folder` whose name equals `name` ignoring ASCII case (an exact
// match wins); when none exists, folder / name as given. Never throws.
std::filesystem::path ResolveInFolder(const std::filesystem::path& folder, std::string_view name);

// True when ResolveInFolder finds an existing regular file.
bool FileExistsInFolder(const std::filesystem::path& folder, std::string_view name);

// True when `path` is an existing regular file: for a path ResolveInFolder gave, the answer of
// FileExistsInFolder without looking through the folder a second time. Never throws.
bool IsRegularFile(const std::filesystem::path& path);

// Resolves every component of `path` case-insensitively where the exact spelling is missing.
std::filesystem::path ResolvePath(const std::filesystem::path& path);

}  // namespace xb
