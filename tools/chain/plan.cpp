#include "tools/chain/plan.h"

#include <algorithm>
#include <cstdio>

#include "tools/chain/words.h"

namespace orv::chain {

const char* BranchStateText(BranchState state) {
  switch (state) {
    case BranchState::Data: return "data";
    case BranchState::Empty: return "empty";
    case BranchState::Missing: return "missing";
    case BranchState::Deleted: return "deleted";
  }
  return "?";
}

xb::Date MonthEnd(xb::Date d) {
  int y, m, day;
  d.ToYmd(&y, &m, &day);
  return xb::Date{xb::Date::FromYmd(m == 12 ? y + 1 : y, m == 12 ? 1 : m + 1, 1).jdn - 1};
}

int MonthNumber(xb::Date d) {
  int y, m, day;
  d.ToYmd(&y, &m, &day);
  return y * 12 + m - 1;
}

std::string MonthText(xb::Date first, int index) {
  int n = MonthNumber(first) + index;
  char buf[8];
  std::snprintf(buf, sizeof buf, "%02d%02d", n % 12 + 1, (n / 12) % 100);
  return buf;
}

ChainPlan MakePlan(const ChainOptions& o) {
  ChainPlan plan;
  plan.firstDay = xb::Date::FromYmd(o.from.year, o.from.month, 1);
  plan.lastDay = MonthEnd(xb::Date::FromYmd(o.to.year, o.to.month, 1));
  plan.months = o.to.Index() - o.from.Index() + 1;
  const auto& companies = CompanyNames();
  for (int c = 1; c <= o.companies; ++c) {
    std::string name = companies[static_cast<size_t>(c - 1) % companies.size()];
    if (c > static_cast<int>(companies.size())) name.append(" ").append(std::to_string(c));
    plan.companyNames.push_back(name);
  }

  const int n = o.branches;
  auto estDir = [](int estNo) {
    char buf[32];
    // Stored as the point-of-sale system left it: backslashes, with or without a trailing one.
    std::snprintf(buf, sizeof buf, estNo % 2 ? ".\\Branches\\B%03d\\" : ".\\Branches\\B%03d", estNo);
    return std::string(buf);
  };
  auto branchName = [&](int estNo) {
    const auto& names = BranchNames();
    std::string name = names[static_cast<size_t>(estNo - 1) % names.size()];
    if (estNo > static_cast<int>(names.size())) name.append(" ").append(std::to_string(estNo));
    return name;
  };
  std::vector<BranchPlan> data;
  for (int i = 0; i < n; ++i) {
    BranchPlan b;
    b.dataIndex = i;
    b.estNo = i + 1;
    // Companies own consecutive branches; the newest branch joined the first company later,
    // so companies need not come in order in the branch list.
    b.cenNo = 1 + i * o.companies / n;
    if (i == n - 1 && n >= 3 && o.companies >= 2) b.cenNo = 1;
    b.name = branchName(b.estNo);
    b.estDir = estDir(b.estNo);
    char folder[32];
    // One branch's folder was copied with a lower-case name; the branch list keeps upper case.
    std::snprintf(folder, sizeof folder, i == 2 ? "Branches/b%03d" : "Branches/B%03d", b.estNo);
    b.folder = folder;
    b.style = static_cast<NameStyle>(i % 3);
    b.deliveryItem = i % 2 == 1;
    b.earlierOpenSession = i % 4 == 0;
    b.deletedSessionRow = i == 0;
    b.smallMenu = i == 1;
    data.push_back(std::move(b));
  }
  if (plan.months >= 2) data[n >= 2 ? 1 : 0].missingMonth = 1;

  auto special = [&](int estNo, int cenNo, BranchState state) {
    BranchPlan b;
    b.estNo = estNo;
    b.cenNo = cenNo;
    b.name = branchName(estNo);
    b.estDir = estDir(estNo);
    b.state = state;
    if (state == BranchState::Empty) {
      char folder[32];
      std::snprintf(folder, sizeof folder, "Branches/B%03d", estNo);
      b.folder = folder;
    }
    return b;
  };
  // Record order: the first two data branches, a deleted row, the other data branches, then
  // the branch without tables and the one whose folder is missing.
  for (int i = 0; i < n; ++i) {
    plan.branches.push_back(data[static_cast<size_t>(i)]);
    if (i == std::min(n, 2) - 1) plan.branches.push_back(special(n + 3, 1, BranchState::Deleted));
  }
  plan.branches.push_back(special(n + 1, o.companies, BranchState::Empty));
  plan.branches.push_back(special(n + 2, 1, BranchState::Missing));
  return plan;
}

}  // namespace orv::chain
