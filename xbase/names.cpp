#include "xbase/names.h"

#include <algorithm>
#include <system_error>
#include <vector>

#include <dirent.h>

namespace xb {

namespace {

bool SameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
    if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
    if (x != y) return false;
  }
  return true;
}

bool Exists(const std::filesystem::path& p) {
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(p, ec));
}

}  // namespace

std::string NormalizeFolderText(std::string_view stored) {
  std::string out(stored);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string WithDefaultExtension(std::string_view name, std::string_view ext) {
  size_t slash = name.find_last_of("/\\");
  std::string_view last = slash == std::string_view::npos ? name : name.substr(slash + 1);
  std::string out(name);
  if (last.find('.') == std::string_view::npos) out += ext;
  return out;
}

std::filesystem::path ResolveInFolder(const std::filesystem::path& folder, std::string_view name) {
  std::filesystem::path given = folder / std::filesystem::path(std::string(name));
  if (name.find('/') != std::string_view::npos) return ResolvePath(given);
  if (name.empty() || Exists(given)) return given;
  // Several spellings of one name can exist on a case-sensitive disk; take the first in
  // byte order so every run picks the same file. The entries are read as plain names: a branch
  // folder holds a hundred tables and is looked through for every table of a run, where a
  // directory_iterator built a path for each entry.
  DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
  if (!dir) return given;
  std::string best;
  bool found = false;
  while (const dirent* e = ::readdir(dir)) {
    const std::string_view entry(e->d_name);
    if (entry == "." || entry == "..") continue;
    if (SameIgnoringAsciiCase(entry, name) && (!found || entry < best)) {
      best.assign(entry);
      found = true;
    }
  }
  ::closedir(dir);
  return found ? folder / best : given;
}

bool FileExistsInFolder(const std::filesystem::path& folder, std::string_view name) {
  return IsRegularFile(ResolveInFolder(folder, name));
}

bool IsRegularFile(const std::filesystem::path& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

std::filesystem::path ResolvePath(const std::filesystem::path& path) {
  // A path that exists as spelled resolves to itself: one lookup instead of one per component.
  if (!path.empty() && Exists(path)) return path;
  std::filesystem::path out;
  bool resolving = true;  // stops at the first component that exists in no spelling
  for (const auto& part : path) {
    std::string text = part.string();
    if (!resolving || part == part.root_name() || part == part.root_directory() || text.empty() ||
        text == "." || text == "..") {
      out /= part;
      continue;
    }
    std::filesystem::path candidate = ResolveInFolder(out, text);
    if (!Exists(candidate)) resolving = false;
    out = std::move(candidate);
  }
  return out;
}

}  // namespace xb
