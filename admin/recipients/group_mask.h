#pragma once
// A recipient group's mask (RecipientGroups.GUsers): bit n stands for the recipient whose ID is
// n. The groups window writes it from the ticked recipients; the mail engine reads it back as a
// 32-bit integer and mails every recipient whose bit is set (engine/recipients.h, InGroup). A
// mask is written only when the field stores it whole and the engine reads every bit of it.
#include <QString>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <vector>

namespace orv::admin {

// A mask the groups window refuses: the message says why and which recipients are concerned.
class GroupMaskError : public std::runtime_error {
 public:
  explicit GroupMaskError(const QString& message) : std::runtime_error(message.toStdString()) {}
};

// What a GUsers field can hold: its width, and the largest mask it stores whole that the engine
// also reads as a non-negative 32-bit integer.
struct MaskLimit {
  int digits = 0;
  int64_t largest = 0;
  // The limit of a GUsers field `digits` characters wide (0 decimals).
  static MaskLimit ForField(int digits);
  // The highest recipient ID whose bit alone fits (-1 when none does).
  int HighestMemberId() const;
};

// A recipient ticked as a member of a group.
struct GroupMember {
  int64_t id = 0;  // Recipients.ID
  QString name;
};

// The bit of recipient `id` within `limit`, or nullopt when a recipient with this ID cannot be a
// member (a negative ID, or a bit the field or the engine cannot hold).
std::optional<int64_t> MemberBit(int64_t id, const MaskLimit& limit);

// The mask of `members`: each member's bit, set once even when two recipients share an ID.
// Throws GroupMaskError, naming the members concerned, when a member cannot be one or the mask
// exceeds `limit`; nothing is rounded or cut.
int64_t GroupMaskOf(const std::vector<GroupMember>& members, const MaskLimit& limit);

// GUsers as stored, read the way the engine reads it: a whole number within 32 bits, or nullopt
// for anything else (a fraction, a number out of range, not a number).
std::optional<int32_t> StoredGroupMask(double gusers);

}  // namespace orv::admin
