#include "store/login.h"

#include <QDebug>
#include <QVariantList>

#include "store/dm_zr.h"
#include "store/password.h"

namespace orv::store {

LoginCheck VerifyAndUpgradePassword(TdmZR& dm, int userId, const QString& typed) {
  data::DbfDataset& agents = dm.tblAgents;
  agents.Open();
  if (!agents.Locate(QStringLiteral("ID"), QVariantList{userId})) return LoginCheck::UnknownUser;
  data::Field& password = agents.FieldByName(QStringLiteral("PASSWORD"));
  const QString stored = password.AsString();
  if (!PasswordMatches(stored, typed) || !agents.FieldByName(QStringLiteral("ACTIVE")).AsBool()) return LoginCheck::Refused;
  if (!IsPasswordHash(stored)) {
    try {
      agents.Edit();
      password.SetAsString(HashPassword(typed));
      agents.Post();
    } catch (const std::exception& e) {
      agents.Cancel();
      qWarning("The password of user %d stays in plain text until the next login: %s", userId, e.what());
    }
  }
  return LoginCheck::Accepted;
}

}  // namespace orv::store
