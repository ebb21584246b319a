#pragma once
// The login's checks and the rights it loads: user passwords are stored hashed (store/password.h), and a
// plain-text password left in an older AGENTS.DBF is accepted once and hashed at that login.
#include <QString>
#include <cstdint>
#include <optional>

namespace orv::store {

class TdmZR;
struct Common;

enum class LoginCheck {
  UnknownUser,  // no live row of AGENTS.DBF has the ID
  Refused,      // wrong password, or the user is not active
  Accepted,
};

// Opens dm.tblAgents when closed and moves it to the first row whose ID is `userId` (it stays
// there, also when refused). Accepted when `typed` matches that row's PASSWORD, both trimmed,
// and the row is ACTIVE; a matching plain-text PASSWORD is then replaced by its hash (when that
// write fails the login still succeeds and the next one tries again).
LoginCheck VerifyAndUpgradePassword(TdmZR& dm, int userId, const QString& typed);

// What a permission level's row of SECLEVELS.DBF grants.
struct LevelRights {
  QString companies;      // Companies: CEN_NO numbers as comma text ("1,3"; blanks and quotes allowed)
  QString branches;       // Branches: EST_NO numbers, the same form
  int64_t accessRev = 0;  // ACCESS_REV: the revenue centres' bits (TRevCenterMember::ID)
};

// Replaces the three rights of `state` for its ViCurrentUserLevel. The administrator (-2) gets
// AccessList::All(); any other level gets, in session-list order, the members of VarrCompanies
// and VarrBranches whose number `row` lists (compared as text, any case) and the members of
// VarrRevCenters whose ID bits all lie in `row`->accessRev; no row (nobody logged in, a level
// that no longer exists) gives AccessList::None() for all three.
void LoadUserRights(Common& state, const std::optional<LevelRights>& row);

// The same with the row of the current level read through dm.tblCheckSecLevels, which is
// closed again (also on error). Throws the engine's error when SECLEVELS.DBF cannot be read;
// the rights are then left as they were.
void LoadUserRights(TdmZR& dm);

}  // namespace orv::store
