#pragma once
// Settings of the table engine. Passed explicitly; the engine keeps no global state.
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
};

}  // namespace xb
