#pragma once
// The shape of a chain before any row is drawn: its companies, its branch rows in the order of
// the branch list, where each branch keeps its folder and which special cases it carries.
#include <string>
#include <vector>

#include "tools/chain/folder.h"
#include "tools/chain/options.h"
#include "xbase/date.h"

namespace orv::chain {

enum class BranchState {
  Data,     // a folder with the branch's tables
  Empty,    // the folder exists but holds no table
  Missing,  // the branch list names a folder that does not exist
  Deleted,  // a branch row marked deleted (a closed branch); its folder is gone
};
const char* BranchStateText(BranchState state);

struct BranchPlan {
  int dataIndex = -1;       // 0-based among the branches with data, -1 for the others
  int estNo = 0;
  int cenNo = 0;
  std::string name;
  std::string estDir;       // as stored in the branch list, Windows-style and relative
  std::string folder;       // relative folder on disk ('/'-separated); empty when none is made
  BranchState state = BranchState::Data;
  NameStyle style = NameStyle::Upper;
  bool deliveryItem = false;     // books delivery charges as a sale line (else on the check)
  int missingMonth = -1;         // index into the period's months whose tables are left out
  bool earlierOpenSession = false;
  bool deletedSessionRow = false;
  bool smallMenu = false;        // a menu with fewer pages than its company's
};

struct ChainPlan {
  xb::Date firstDay;
  xb::Date lastDay;
  int months = 0;
  std::vector<std::string> companyNames;  // company n is companyNames[n - 1]
  std::vector<BranchPlan> branches;       // in branch-list record order
};

// Lays out the chain for `options` (already validated).
ChainPlan MakePlan(const ChainOptions& options);

// "MMYY" of the month `index` months after `first`'s month.
std::string MonthText(xb::Date first, int index);
// The last day of `d`'s month.
xb::Date MonthEnd(xb::Date d);
// `d`'s month as a count of months (year * 12 + month - 1).
int MonthNumber(xb::Date d);

}  // namespace orv::chain
