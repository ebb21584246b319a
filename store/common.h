#pragma once
// Session state shared by the subsystems of one running program: who is logged in, the access
// filters that limit what that user may report, the lists with their bit masks, and the flag
// that start-up has finished. Plain data; both programs hold one instance (the mail engine
// never writes it, so its filters stay empty and the flag stays false).
#include <QString>
#include <vector>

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
  QString VsUserCompaniesFilter;
  QString VsUserBranchesFilter;
  QString VsUserRevCentersFilter;
  std::vector<TCompanyMember> VarrCompanies;
  std::vector<TBranchMember> VarrBranches;
  std::vector<TRevCenterMember> VarrRevCenters;
  std::vector<TRecipient> VarrRecipients;
  bool VbSystemStarted = false;
};

// The one instance of the running program.
Common& common();

}  // namespace orv::store
