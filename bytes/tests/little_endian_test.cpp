#include "bytes/little_endian.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <type_traits>
#include <vector>

namespace {

using namespace orv::bytes;

// A value with the bytes the formats store for it, written out by hand, lowest first.
template <typename T>
struct Row {
  T value;
  std::vector<uint8_t> bytes;
};

// Stores each value one byte after a guard byte, so that unaligned access and writes past the
// value's width both show, checks the bytes and reads the value back.
template <typename T>
void Check(const std::vector<Row<T>>& rows, void (*store)(void*, T), T (*load)(const void*)) {
  constexpr uint8_t kGuard = 0xA5;
  for (const Row<T>& r : rows) {
    SCOPED_TRACE(::testing::PrintToString(r.value));
    ASSERT_EQ(r.bytes.size(), sizeof(T));
    std::vector<uint8_t> buf(sizeof(T) + 2, kGuard);
    store(buf.data() + 1, r.value);
    EXPECT_EQ(buf.front(), kGuard) << "byte before the value was written";
    EXPECT_EQ(buf.back(), kGuard) << "byte after the value was written";
    EXPECT_EQ(std::vector<uint8_t>(buf.begin() + 1, buf.end() - 1), r.bytes);
    const T back = load(buf.data() + 1);
    EXPECT_EQ(back, r.value);
    if constexpr (std::is_floating_point_v<T>) EXPECT_EQ(std::signbit(back), std::signbit(r.value));
  }
}

TEST(LittleEndian, SixteenBitValues) {
  Check<uint16_t>({{0, {0x00, 0x00}},
                   {0x7F, {0x7F, 0x00}},
                   {0x80, {0x80, 0x00}},  // high bit of the low byte
                   {289, {0x21, 0x01}},   // a DBF header of eight fields
                   {0xFFFF, {0xFF, 0xFF}}},
                  StoreU16, LoadU16);
}

TEST(LittleEndian, ThirtyTwoBitValues) {
  Check<uint32_t>({{0, {0x00, 0x00, 0x00, 0x00}},
                   {1, {0x01, 0x00, 0x00, 0x00}},
                   {0x12345678, {0x78, 0x56, 0x34, 0x12}},
                   {0x80000000u, {0x00, 0x00, 0x00, 0x80}},  // the sign bit of an int
                   {0xFFFFFFFEu, {0xFE, 0xFF, 0xFF, 0xFF}},  // end of a sector chain
                   {0xFFFFFFFFu, {0xFF, 0xFF, 0xFF, 0xFF}}},
                  StoreU32, LoadU32);
}

TEST(LittleEndian, SignedThirtyTwoBitValues) {
  Check<int32_t>({{0, {0x00, 0x00, 0x00, 0x00}},
                  {-1, {0xFF, 0xFF, 0xFF, 0xFF}},
                  {-2, {0xFE, 0xFF, 0xFF, 0xFF}},
                  {300, {0x2C, 0x01, 0x00, 0x00}},
                  {-300, {0xD4, 0xFE, 0xFF, 0xFF}},
                  {std::numeric_limits<int32_t>::max(), {0xFF, 0xFF, 0xFF, 0x7F}},
                  {std::numeric_limits<int32_t>::min(), {0x00, 0x00, 0x00, 0x80}}},
                 StoreI32, LoadI32);
}

TEST(LittleEndian, SixtyFourBitValues) {
  Check<uint64_t>({{0, {0, 0, 0, 0, 0, 0, 0, 0}},
                   {0x100000000ull, {0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}},
                   {0x0123456789ABCDEFull, {0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}},
                   {UINT64_MAX, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}}},
                  StoreU64, LoadU64);
}

TEST(LittleEndian, Doubles) {
  Check<double>({{1.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}},
                 {-2.5, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0}},
                 {0.1, {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}},
                 {-0.0, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}},
                 {std::numeric_limits<double>::max(), {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0x7F}}},
                StoreF64, LoadF64);
}

TEST(LittleEndian, Floats) {
  Check<float>({{1.0f, {0x00, 0x00, 0x80, 0x3F}},
                {-2.5f, {0x00, 0x00, 0x20, 0xC0}},
                {std::numeric_limits<float>::max(), {0xFF, 0xFF, 0x7F, 0x7F}}},
               StoreF32, LoadF32);
}

// The formats keep their bytes in char buffers (QByteArray, std::string) as often as in
// unsigned ones; a char above 0x7F must not sign-extend into the higher bytes.
TEST(LittleEndian, ReadsFromSignedCharBuffers) {
  const std::string s("\xFF\x80\x01\xFE", 4);
  EXPECT_EQ(LoadU16(s.data()), 0x80FFu);
  EXPECT_EQ(LoadU32(s.data()), 0xFE0180FFu);
}

}  // namespace
