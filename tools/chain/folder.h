#pragma once
// A branch's data folder: where its tables go and how their file names are spelled.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tools/chain/ledger.h"
#include "tools/chain/schema.h"
#include "tools/chain/sink.h"
#include "xbase/date.h"

namespace orv::chain {

// Spelling of file names, as different point-of-sale versions left them.
enum class NameStyle {
  Upper,        // SLS0317.DBF
  Lower,        // sls0317.dbf
  Capitalized,  // Sls0317.DBF
};
const char* NameStyleText(NameStyle style);

struct BranchFolder {
  std::filesystem::path root;  // the installation folder
  std::string rel;             // the folder relative to root, '/'-separated ("Branches/B001")
  NameStyle style = NameStyle::Upper;
  int estNo = 0;
  Ledger* ledger = nullptr;
  Tally* tally = nullptr;

  // "SLS" + "0317" + ".DBF" in the folder's style.
  std::string FileName(Kind kind, std::string_view period) const;
  // Starts the table of `kind` and `period` with the kind's fields (or `fields` when given).
  TableSink Open(Kind kind, std::string_view period, xb::Date updated, std::vector<xb::FieldSpec> fields = {}) const;
};

}  // namespace orv::chain
