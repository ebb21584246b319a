/*
 * Builds a group's GUsers bit mask from its ticked recipients and checks a stored GUsers, within a
 * bound set by both the field's decimal width and the engine's signed 32-bit read. MaskLimit fixes
 * the bound from the field width. GroupMaskOf tests each member with MemberBit against that bound
 * and throws, naming the recipients concerned, rather than store a mask that would not survive.
 */
#include "admin/recipients/group_mask.h"

#include <QStringList>
#include <algorithm>
#include <cmath>
#include <limits>

#include "store/field_limits.h"

namespace orv::admin {

namespace {

constexpr int64_t kEngineLargest = std::numeric_limits<int32_t>::max();  // the engine reads 32 bits, sign excluded

QString Describe(const GroupMember& m) { return QStringLiteral("\"%1\" (ID %2)").arg(m.name).arg(m.id); }

}  // namespace

MaskLimit MaskLimit::ForField(int digits) {
  return {digits, std::min(store::LargestFitting(digits), kEngineLargest)};
}

int MaskLimit::HighestMemberId() const {
  int id = -1;
  while (id < 62 && (int64_t{1} << (id + 1)) <= largest) ++id;
  return id;
}

std::optional<int64_t> MemberBit(int64_t id, const MaskLimit& limit) {
  if (id < 0 || id > limit.HighestMemberId()) return std::nullopt;
  return int64_t{1} << id;
}

int64_t GroupMaskOf(const std::vector<GroupMember>& members, const MaskLimit& limit) {
  QStringList outside;
  int64_t mask = 0;
  for (const GroupMember& m : members) {
    if (const std::optional<int64_t> bit = MemberBit(m.id, limit)) mask |= *bit;
    else outside << Describe(m);
  }
  if (!outside.isEmpty())
    throw GroupMaskError(QStringLiteral("The group was not saved: %1 cannot be a group member, since GUsers holds "
                                        "recipient IDs 0 to %2 only.")
                             .arg(outside.join(QStringLiteral(", ")))
                             .arg(limit.HighestMemberId()));
  // Members sharing an ID OR the same bit, so they add nothing to the mask.
  if (mask <= limit.largest) return mask;
  // Name the members from the highest ID down: unticking those brings the mask back into range.
  std::vector<GroupMember> byId = members;
  std::sort(byId.begin(), byId.end(), [](const GroupMember& a, const GroupMember& b) { return a.id > b.id; });
  QStringList highest;
  int64_t rest = mask;
  for (const GroupMember& m : byId) {
    if (rest <= limit.largest) break;
    // A member whose bit was already cleared, such as a second recipient with the same ID, is
    // skipped, so each bit is named once. Example: with largest 10, IDs 0, 1 and 3 give 11;
    // clearing 3 leaves 3, so only ID 3 is named.
    if (!(rest & (int64_t{1} << m.id))) continue;
    rest &= ~(int64_t{1} << m.id);
    highest << Describe(m);
  }
  throw GroupMaskError(QStringLiteral("The group was not saved: its recipients make the mask %1, and GUsers holds "
                                      "%2 digits, up to %3. Untick %4.")
                           .arg(mask)
                           .arg(limit.digits)
                           .arg(limit.largest)
                           .arg(highest.join(QStringLiteral(" and "))));
}

std::optional<int32_t> StoredGroupMask(double gusers) {
  if (!std::isfinite(gusers) || gusers != std::floor(gusers)) return std::nullopt;
  if (gusers < std::numeric_limits<int32_t>::min() || gusers > std::numeric_limits<int32_t>::max()) return std::nullopt;
  return static_cast<int32_t>(gusers);
}

}  // namespace orv::admin
