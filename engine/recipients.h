#pragma once
// The recipients of a task: its recipient group's mask (RecipientGroups.GUsers, one bit per
// recipient ID) and the Recipients.DBF rows whose bit is set.
#include <QString>
#include <cstdint>
#include <vector>

#include "mail/message.h"

namespace orv::store {
class TdmZR;
}

namespace orv::engine {

struct RecipientGroup {
  int id = 0;
  QString name;
  int32_t mask = 0;  // GUsers as a 32-bit integer
};

// Whether recipient `recipientId` belongs to a group of `mask`: the mask is widened to 64 bits
// with its sign and bit `recipientId` must be set. IDs outside 0..62 never belong.
bool InGroup(int32_t mask, int64_t recipientId);

// The group `groupId` through tblRecipientGroupsEng (closed again, also on error). Throws
// EngineError when there is no such group or its GUsers is no 32-bit integer.
RecipientGroup ReadRecipientGroup(store::TdmZR& dm, int groupId);

// A recipient of a group: its ID and its mailbox.
struct GroupMember {
  int64_t id = 0;
  mail::Mailbox mailbox;
};

// The recipients of `mask` in record order through tblRecipientsEng (closed again, also on
// error): ID, name NAME and address EMAIL, both trimmed.
std::vector<GroupMember> GroupMembers(store::TdmZR& dm, int32_t mask);
// The mailboxes of GroupMembers.
std::vector<mail::Mailbox> GroupRecipients(store::TdmZR& dm, int32_t mask);

}  // namespace orv::engine
