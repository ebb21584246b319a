#pragma once
// Settings of the table engine. Passed explicitly; the engine keeps no global state.
#include <filesystem>
#include <functional>
#include <string>

#include "xbase/date.h"

namespace xb {

struct Options {
  // Code page used instead of the one named by a table's language byte; empty = use the byte.
  std::string codePageOverride;
  // Code page for tables whose language byte names none.
  std::string defaultCodePage = "WINDOWS-1252";
  // Order of day, month and year in CTOD("...") texts of query expressions.
  CtodFormat ctodFormat = CtodFormat::DMY;
  // How long a write waits for another handle's record or file lock before failing.
  int lockTimeoutMs = 5000;
  // How long a shared or read-only open waits while another handle holds the table exclusively
  // (a pack takes moments) before failing; 0 fails at once.
  int exclusiveWaitMs = 0;
  // Called when an open starts such a wait, with the table's path (may be empty).
  std::function<void(const std::filesystem::path&)> exclusiveWaiting;
};

}  // namespace xb
