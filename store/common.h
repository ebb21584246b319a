#pragma once
// Session state shared by the subsystems of one running program: who is logged in, the rights
// that limit what that user may report, the lists with their bit masks, and the flag that
// start-up has finished. Plain data; each program's main owns one instance and hands it to the
// parts that use it. The mail engine never writes it: its rights stay "no list loaded" (no
// limit) and the flag stays false.
#include <QString>
#include <vector>

#include "store/access_list.h"

namespace orv::store {

struct TCompanyMember {
  QString Name;   // CEN_NAME, trimmed
  int ID = 0;     // 2 to the power of CEN_NO (0 when CEN_NO has no usable bit)
  int CenNO = 0;
};

struct TBranchMember {
  QString Name;   // EST_NAME, trimmed
  int ESTNO = 0;
};

struct TRevCenterMember {
  QString Name;   // RC_NAME, trimmed
  int ID = 0;     // 2 to the power of REV_CENTER
  int RevCenter = 0;
};

struct TRecipient {
  QString Name;   // NAME, trimmed
  int ID = 0;     // 2 to the power of the recipient's ID
  int RecID = 0;
};

// Single-bit mask of `n` as the session lists store it; 0 when n is outside 0..30.
int BitOf(int n);

struct Common {
  int ViCurrentUserID = 0;
  int ViCurrentUserLevel = 0;
  // The user's rights by CEN_NO, EST_NO and REV_CENTER. All() until rights are loaded.
  AccessList UserCompanies = AccessList::All();
  AccessList UserBranches = AccessList::All();
  AccessList UserRevCenters = AccessList::All();
  std::vector<TCompanyMember> VarrCompanies;
  std::vector<TBranchMember> VarrBranches;
  std::vector<TRevCenterMember> VarrRevCenters;
  std::vector<TRecipient> VarrRecipients;
  bool VbSystemStarted = false;

  // The companies right as xBase filter text, for the places that need text (AccessList::FilterText).
  QString VsUserCompaniesFilter() const { return UserCompanies.FilterText("CEN_NO"); }
};

}  // namespace orv::store
