#include "bytes/little_endian.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

using namespace orv::bytes;

// Each value with the bytes the formats store for it, written out by hand, lowest first.
// A value is stored one byte after a guard byte so that unaligned access and writes past the
// value's width both show.
struct Case {
  const char* what;
  std::vector<uint8_t> bytes;
  uint64_t unsignedValue;  // for the integer widths
  double doubleValue;      // for F64 rows
};

constexpr uint8_t kGuard = 0xA5;

std::vector<uint8_t> Framed(size_t width) { return std::vector<uint8_t>(width + 2, kGuard); }

void ExpectFramed(const std::vector<uint8_t>& buf, const std::vector<uint8_t>& want) {
  ASSERT_EQ(buf.size(), want.size() + 2);
  EXPECT_EQ(buf.front(), kGuard) << "byte before the value was written";
  EXPECT_EQ(buf.back(), kGuard) << "byte after the value was written";
  EXPECT_EQ(std::vector<uint8_t>(buf.begin() + 1, buf.end() - 1), want);
}

TEST(LittleEndian, SixteenBitValues) {
  const Case cases[] = {
      {"zero", {0x00, 0x00}, 0, 0},
      {"low byte only", {0x7F, 0x00}, 0x7F, 0},
      {"high bit of the low byte", {0x80, 0x00}, 0x80, 0},
      {"header length of 8 fields", {0x21, 0x01}, 289, 0},
      {"max", {0xFF, 0xFF}, 0xFFFF, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto buf = Framed(2);
    StoreU16(buf.data() + 1, static_cast<uint16_t>(c.unsignedValue));
    ExpectFramed(buf, c.bytes);
    EXPECT_EQ(LoadU16(buf.data() + 1), c.unsignedValue);
  }
}

TEST(LittleEndian, ThirtyTwoBitValues) {
  const Case cases[] = {
      {"zero", {0x00, 0x00, 0x00, 0x00}, 0, 0},
      {"one", {0x01, 0x00, 0x00, 0x00}, 1, 0},
      {"every byte differs", {0x78, 0x56, 0x34, 0x12}, 0x12345678, 0},
      {"top bit set (sign of an int)", {0x00, 0x00, 0x00, 0x80}, 0x80000000u, 0},
      {"end of chain mark", {0xFE, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFEu, 0},
      {"max", {0xFF, 0xFF, 0xFF, 0xFF}, 0xFFFFFFFFu, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto buf = Framed(4);
    StoreU32(buf.data() + 1, static_cast<uint32_t>(c.unsignedValue));
    ExpectFramed(buf, c.bytes);
    EXPECT_EQ(LoadU32(buf.data() + 1), c.unsignedValue);
  }
}

TEST(LittleEndian, SignedThirtyTwoBitValues) {
  const struct {
    int32_t value;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {0, {0x00, 0x00, 0x00, 0x00}},
      {-1, {0xFF, 0xFF, 0xFF, 0xFF}},
      {-2, {0xFE, 0xFF, 0xFF, 0xFF}},
      {300, {0x2C, 0x01, 0x00, 0x00}},
      {-300, {0xD4, 0xFE, 0xFF, 0xFF}},
      {std::numeric_limits<int32_t>::max(), {0xFF, 0xFF, 0xFF, 0x7F}},
      {std::numeric_limits<int32_t>::min(), {0x00, 0x00, 0x00, 0x80}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    auto buf = Framed(4);
    StoreI32(buf.data() + 1, c.value);
    ExpectFramed(buf, c.bytes);
    EXPECT_EQ(LoadI32(buf.data() + 1), c.value);
  }
}

TEST(LittleEndian, SixtyFourBitValues) {
  const Case cases[] = {
      {"zero", {0, 0, 0, 0, 0, 0, 0, 0}, 0, 0},
      {"above 32 bits", {0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}, 0x100000000ull, 0},
      {"every byte differs", {0xEF, 0xCD, 0xAB, 0x89, 0x67, 0x45, 0x23, 0x01}, 0x0123456789ABCDEFull, 0},
      {"max", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, UINT64_MAX, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto buf = Framed(8);
    StoreU64(buf.data() + 1, c.unsignedValue);
    ExpectFramed(buf, c.bytes);
    EXPECT_EQ(LoadU64(buf.data() + 1), c.unsignedValue);
  }
}

TEST(LittleEndian, Doubles) {
  const Case cases[] = {
      {"one", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}, 0, 1.0},
      {"minus two and a half", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x04, 0xC0}, 0, -2.5},
      {"a tenth", {0x9A, 0x99, 0x99, 0x99, 0x99, 0x99, 0xB9, 0x3F}, 0, 0.1},
      {"negative zero", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80}, 0, -0.0},
      {"largest", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xEF, 0x7F}, 0, std::numeric_limits<double>::max()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto buf = Framed(8);
    StoreF64(buf.data() + 1, c.doubleValue);
    ExpectFramed(buf, c.bytes);
    const double back = LoadF64(buf.data() + 1);
    EXPECT_EQ(back, c.doubleValue);
    EXPECT_EQ(std::signbit(back), std::signbit(c.doubleValue));
  }
}

TEST(LittleEndian, Floats) {
  const struct {
    float value;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {1.0f, {0x00, 0x00, 0x80, 0x3F}},
      {-2.5f, {0x00, 0x00, 0x20, 0xC0}},
      {std::numeric_limits<float>::max(), {0xFF, 0xFF, 0x7F, 0x7F}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    auto buf = Framed(4);
    StoreF32(buf.data() + 1, c.value);
    ExpectFramed(buf, c.bytes);
    EXPECT_EQ(LoadF32(buf.data() + 1), c.value);
  }
}

// The formats keep their bytes in char buffers (QByteArray, std::string) as often as in
// unsigned ones; a char above 0x7F must not sign-extend into the higher bytes.
TEST(LittleEndian, ReadsFromSignedCharBuffers) {
  const std::string s("\xFF\x80\x01\xFE", 4);
  EXPECT_EQ(LoadU16(s.data()), 0x80FFu);
  EXPECT_EQ(LoadU32(s.data()), 0xFE0180FFu);
}

}  // namespace
