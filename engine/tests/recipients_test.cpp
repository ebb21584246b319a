// Who of a recipient group gets the mail: the bit of each recipient's ID in the group's mask.
#include <gtest/gtest.h>

#include "engine/recipients.h"

namespace orv::engine {
namespace {

TEST(InGroup, TestsTheRecipientsBitOfTheMask) {
  struct Case {
    int32_t mask;
    int64_t id;
    bool in;
  };
  const Case cases[] = {
      {8, 3, true},    {8, 2, false},  {1, 0, true},      {0, 0, false},  {58, 1, true},     {58, 2, false},
      {58, 5, true},   {1 << 26, 26, true},               {-1, 40, true},  // a negative mask is widened with its sign
      {-1, 63, false}, {-1, -1, false}, {0x7fffffff, 31, false}, {INT32_MIN, 31, true}, {INT32_MIN, 32, true},
  };
  for (const Case& c : cases) EXPECT_EQ(InGroup(c.mask, c.id), c.in) << "mask " << c.mask << " id " << c.id;
}

}  // namespace
}  // namespace orv::engine
