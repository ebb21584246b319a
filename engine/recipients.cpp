#include "engine/recipients.h"

#include <cmath>
#include <limits>

#include "data/table_use.h"
#include "engine/engine_error.h"
#include "store/dm_zr.h"
#include "xbase/builder.h"

namespace orv::engine {

bool InGroup(int32_t mask, int64_t recipientId) {
  if (recipientId < 0 || recipientId > 62) return false;
  const int64_t wide = mask;  // widened with its sign
  const int64_t bit = int64_t{1} << recipientId;
  return (wide & bit) == bit;
}

RecipientGroup ReadRecipientGroup(store::TdmZR& dm, int groupId) {
  data::OpenedFor use(dm.tblRecipientGroupsEng, xb::Term::Field("ID") == xb::Term::Int(groupId));
  data::DbfDataset& groups = *use;
  if (groups.Eof()) throw EngineError(QStringLiteral("the recipient group %1 does not exist").arg(groupId));
  RecipientGroup group;
  group.id = groupId;
  group.name = groups.FieldByName(QStringLiteral("NAME")).AsString().trimmed();
  const double users = groups.FieldByName(QStringLiteral("GUSERS")).AsFloat();
  if (!std::isfinite(users) || users < std::numeric_limits<int32_t>::min() ||
      users > std::numeric_limits<int32_t>::max() || users != std::floor(users))
    throw EngineError(QStringLiteral("the recipient group %1 (\"%2\") holds %3 as its recipients, which is no bit mask")
                          .arg(groupId)
                          .arg(group.name)
                          .arg(users, 0, 'f'));
  group.mask = static_cast<int32_t>(users);
  return group;
}

std::vector<GroupMember> GroupMembers(store::TdmZR& dm, int32_t mask) {
  data::OpenedFor use(dm.tblRecipientsEng, std::nullopt);
  data::DbfDataset& recipients = *use;
  data::Field& id = recipients.FieldByName(QStringLiteral("ID"));
  data::Field& name = recipients.FieldByName(QStringLiteral("NAME"));
  data::Field& email = recipients.FieldByName(QStringLiteral("EMAIL"));
  std::vector<GroupMember> found;
  for (recipients.First(); !recipients.Eof(); recipients.Next()) {
    const int64_t recipientId = id.AsLargeInt();
    if (!InGroup(mask, recipientId)) continue;
    found.push_back({recipientId, {name.AsString().trimmed().toStdString(), email.AsString().trimmed().toStdString()}});
  }
  return found;
}

std::vector<mail::Mailbox> GroupRecipients(store::TdmZR& dm, int32_t mask) {
  std::vector<mail::Mailbox> boxes;
  for (GroupMember& m : GroupMembers(dm, mask)) boxes.push_back(std::move(m.mailbox));
  return boxes;
}

}  // namespace orv::engine
