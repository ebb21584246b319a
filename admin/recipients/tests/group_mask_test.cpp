// The mask rules against plain arithmetic: a mask is the bits of the members' IDs, written only
// when it fits both the GUsers field and the engine's 32-bit read.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "admin/recipients/group_mask.h"
#include "engine/recipients.h"
#include "testsupport/qt_print.h"

namespace orv::admin {
namespace {

// What a field of `digits` characters and a 32-bit engine read allow, computed the long way.
int64_t Largest(int digits) {
  const double field = std::pow(10.0, digits) - 1;
  return static_cast<int64_t>(std::min(field, double(std::numeric_limits<int32_t>::max())));
}

TEST(GroupMask, LimitOfTheFieldAndTheEngine) {
  struct Case {
    int digits;
    int highestMember;
  } cases[] = {{8, 26}, {4, 13}, {1, 3}, {10, 30}, {12, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.digits);
    const MaskLimit limit = MaskLimit::ForField(c.digits);
    EXPECT_EQ(limit.largest, Largest(c.digits));
    EXPECT_EQ(limit.HighestMemberId(), c.highestMember);
    EXPECT_LE(int64_t{1} << c.highestMember, limit.largest);
    EXPECT_GT(int64_t{1} << (c.highestMember + 1), limit.largest);
    EXPECT_FALSE(MemberBit(-1, limit));
    EXPECT_FALSE(MemberBit(c.highestMember + 1, limit));
    EXPECT_EQ(MemberBit(c.highestMember, limit), int64_t{1} << c.highestMember);
  }
}

TEST(GroupMask, MembersMakeTheirBitsOrAreRefused) {
  struct Case {
    std::vector<int64_t> ids;
    bool fits;        // within GUsers N8
    const char* named;  // who the refusal names first
  } cases[] = {
      {{}, true, ""},
      {{1, 3}, true, ""},                      // the 10 of the groups window's own example
      {{0}, true, ""},                         // ID 0 is the mask 1
      {{3, 3}, true, ""},                      // two recipients sharing an ID: the bit once
      {{26}, true, ""},                        // the highest bit that fits 8 digits
      {{1, 2, 3, 24, 25}, true, ""},           // 2^24 + 2^25 + 14 = 50331662
      {{25, 26}, false, "\"R26\" (ID 26)"},    // 100663296 needs 9 digits
      {{26, 1, 25, 2}, false, "\"R26\" (ID 26)"},
      {{27}, false, "\"R27\" (ID 27)"},        // a bit of 9 digits on its own
      {{40}, false, "\"R40\" (ID 40)"},        // beyond what the engine reads
      {{-1}, false, "\"R-1\" (ID -1)"},
  };
  const MaskLimit limit = MaskLimit::ForField(8);
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.ids));
    std::vector<GroupMember> members;
    for (int64_t id : c.ids) members.push_back({id, QStringLiteral("R%1").arg(id)});
    if (c.fits) {
      int64_t expected = 0;
      for (int64_t id : std::set<int64_t>(c.ids.begin(), c.ids.end())) expected += int64_t(std::llround(std::pow(2.0, double(id))));
      EXPECT_EQ(GroupMaskOf(members, limit), expected);
      // The engine reads back exactly these members.
      const int32_t stored = static_cast<int32_t>(expected);
      for (int64_t id = 0; id < 40; ++id)
        EXPECT_EQ(engine::InGroup(stored, id), std::count(c.ids.begin(), c.ids.end(), id) > 0) << id;
      continue;
    }
    try {
      GroupMaskOf(members, limit);
      ADD_FAILURE() << "no refusal";
    } catch (const GroupMaskError& e) {
      const QString text = QString::fromUtf8(e.what());
      EXPECT_TRUE(text.contains(QLatin1String(c.named))) << text.toStdString();
      EXPECT_TRUE(text.contains(QLatin1String("GUsers"))) << text.toStdString();
      EXPECT_TRUE(text.contains(QLatin1String("not saved"))) << text.toStdString();
    }
  }
}

TEST(GroupMask, TooLargeNamesWhomToUntick) {
  const MaskLimit limit = MaskLimit::ForField(8);
  try {
    GroupMaskOf({{25, QStringLiteral("Ann")}, {26, QStringLiteral("Bob")}, {3, QStringLiteral("Cy")}}, limit);
    FAIL() << "no refusal";
  } catch (const GroupMaskError& e) {
    EXPECT_EQ(QString::fromUtf8(e.what()),
              QStringLiteral("The group was not saved: its recipients make the mask 100663304, and GUsers holds 8 "
                             "digits, up to 99999999. Untick \"Bob\" (ID 26)."));
  }
}

TEST(GroupMask, StoredMaskIsReadAsTheEngineReadsIt) {
  struct Case {
    double stored;
    std::optional<int32_t> mask;
  } cases[] = {{0, 0},     {10, 10},        {99999999, 99999999}, {-1, -1},
               {1.5, {}},  {4294967296.0, {}}, {std::nan(""), {}},   {2147483647.0, 2147483647}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored);
    EXPECT_EQ(StoredGroupMask(c.stored), c.mask);
  }
}

}  // namespace
}  // namespace orv::admin
