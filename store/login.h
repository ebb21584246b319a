#pragma once
// The password check of the login: user passwords are stored hashed (store/password.h), and a
// plain-text password left in an older AGENTS.DBF is accepted once and hashed at that login.
#include <QString>

namespace orv::store {

class TdmZR;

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

}  // namespace orv::store
