#pragma once
// Internal: the text of an N field read as a scaled integer, a word at a time for the usual
// shape (leading blanks, digits, the point in its place) and byte by byte for the rest, and the
// usual text of a D field told in one word test. Shared by expressions (field tests) and field
// checks, so both read the same text the same way.
#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>

#include "xbase/date.h"

namespace xb::plain {

// N fields up to this many characters hold values that are exact as int64 (scaled by their
// decimals) and below 2^53, so the scaled integer and the double agree.
constexpr int kMaxFixedFieldLength = 15;

// How ReadPlain reads one N field: the part before the point in one or two words (head: the
// bytes before the last 8), the decimals in one, each word at most 8 bytes of the field.
struct PlainShape {
  bool on = false;
  int point = 0;  // bytes before the point (the whole field when dec == 0)
  int dec = 0;
  int headLen = 0;  // bytes of the integer part before its last 8; 0 when it has at most 8
  uint64_t headValid = 0, intValid = 0, fracValid = 0;  // 0xFF in each byte the word holds
  int headAlign = 0, intAlign = 0, fracAlign = 0;       // shifts that right-align the digits
  int64_t scale = 1;                                    // 10^dec
};

constexpr uint64_t Rep(uint8_t b) { return 0x0101010101010101ull * b; }

// Byte mask of the first n (1..8) bytes of a little-endian word.
constexpr uint64_t FirstBytes(int n) { return ~uint64_t{0} >> (64 - 8 * n); }

inline PlainShape MakePlainShape(int len, int dec) {
  PlainShape s;
  const int point = dec > 0 ? len - dec - 1 : len;
  if (std::endian::native != std::endian::little || point < 1 || point > 16 || dec > 8) return s;
  s.on = true;
  s.point = point;
  s.dec = dec;
  const int intLen = std::min(point, 8);
  s.headLen = point - intLen;
  if (s.headLen > 0) {
    s.headValid = FirstBytes(s.headLen);
    s.headAlign = 64 - 8 * s.headLen;
  }
  s.intValid = FirstBytes(intLen);
  s.intAlign = 64 - 8 * intLen;
  if (dec > 0) {
    s.fracValid = FirstBytes(dec);
    s.fracAlign = 64 - 8 * dec;
  }
  for (int i = 0; i < dec; ++i) s.scale *= 10;
  return s;
}

// The text of an N field as written: [blanks][-]digits, with the point and exactly `dec`
// digits last when dec > 0. Gives the value times 10^dec; all blanks is 0. False for any other
// text, which the caller reads with ParseNumeric instead.
inline bool FastFixed(const char* p, int len, int dec, int64_t* out) {
  int i = 0;
  while (i < len && p[i] == ' ') ++i;
  if (i == len) {
    *out = 0;
    return true;
  }
  const int point = dec > 0 ? len - dec - 1 : len;
  const bool neg = p[i] == '-';
  if (neg) ++i;
  if (i > point || i == len) return false;
  int64_t v = 0;
  for (; i < len; ++i) {
    if (i == point) {
      if (p[i] != '.') return false;
      continue;
    }
    const unsigned d = static_cast<unsigned char>(p[i]) - static_cast<unsigned>('0');
    if (d > 9) return false;
    v = v * 10 + d;
  }
  *out = neg ? -v : v;
  return true;
}

// ---- N field text a word at a time ----

// The `len` (1..8) bytes at `p` as a little-endian word, the rest zero. Two overlapping loads of
// the widest size that fits, so nothing past the field is touched.
[[gnu::always_inline]] inline uint64_t LoadField(const char* p, int len) {
  const unsigned tail = 8u * static_cast<unsigned>(len);
  if (len >= 4) {
    uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + len - 4, 4);
    return a | (uint64_t{b} << (tail - 32));
  }
  if (len >= 2) {
    uint16_t a, b;
    std::memcpy(&a, p, 2);
    std::memcpy(&b, p + len - 2, 2);
    return a | (uint64_t{b} << (tail - 16));
  }
  return static_cast<uint8_t>(p[0]);
}

[[gnu::always_inline]] inline uint64_t LoadWord(const char* p, int len) {
  if (len == 8) {
    uint64_t a;
    std::memcpy(&a, p, 8);
    return a;
  }
  return LoadField(p, len);
}

// The number written by 8 digit bytes (values 0..9), the most significant in the lowest byte.
[[gnu::always_inline]] inline uint64_t EightDigits(uint64_t d) {
  d = (d * 10 + (d >> 8)) & 0x00FF00FF00FF00FFull;
  d = (d * 100 + (d >> 16)) & 0x0000FFFF0000FFFFull;
  return (d * 10000 + (d >> 32)) & 0xFFFFFFFFull;
}

// True when every byte of `x` under `valid` is a digit (bytes outside it must be zero).
[[gnu::always_inline]] inline bool AllDigits(uint64_t x, uint64_t valid) {
  // High nibble 3, and a low nibble that stays below 16 when 6 is added.
  return (((x & Rep(0xF0)) ^ (Rep(0x30) & valid)) | (((x & Rep(0x0F)) + Rep(0x06)) & Rep(0xF0))) == 0;
}

// 0xFF in each byte of `x` under `valid` that is a blank.
[[gnu::always_inline]] inline uint64_t Blanks(uint64_t x, uint64_t valid) {
  const uint64_t y = x ^ (Rep(0x20) & valid);
  const uint64_t hi = ~(((y & Rep(0x7F)) + Rep(0x7F)) | y | Rep(0x7F)) & valid;
  return hi | (hi - (hi >> 7));
}

// The usual text of an N field, with few branches: leading blanks, then digits, with the point
// in its place and only digits after it when dec > 0 (all blanks is 0 when dec == 0). Gives
// what FastFixed gives for such text; false for anything else (signs, other bytes, blanks among
// or after the digits), which the caller hands to FastFixed.
template <bool kHead, bool kDec>
[[gnu::always_inline]] inline bool ReadPlainAs(const char* p, const PlainShape& s, int64_t* out) {
  // The last (up to) 8 bytes before the point: leading blanks, then digits.
  uint64_t x = LoadWord(p + s.headLen, s.point - s.headLen);
  const uint64_t blanks = Blanks(x, s.intValid);
  x |= blanks & Rep(0x10);  // blank -> '0'
  bool ok = ((blanks & (blanks + 1)) == 0) & AllDigits(x, s.intValid);
  uint64_t v = EightDigits((x & Rep(0x0F)) << s.intAlign);
  if constexpr (kHead) {
    uint64_t h = LoadField(p, s.headLen);
    const uint64_t hb = Blanks(h, s.headValid);
    h |= hb & Rep(0x10);
    // Blanks in the last 8 only when the head is all blanks.
    ok &= ((hb & (hb + 1)) == 0) & AllDigits(h, s.headValid) & ((blanks == 0) | (hb == s.headValid));
    v += EightDigits((h & Rep(0x0F)) << s.headAlign) * 100000000;
  }
  if constexpr (kDec) {
    const uint64_t f = LoadWord(p + s.point + 1, s.dec);
    ok &= (p[s.point] == '.') & AllDigits(f, s.fracValid);
    v = v * static_cast<uint64_t>(s.scale) + EightDigits((f & Rep(0x0F)) << s.fracAlign);
  }
  *out = static_cast<int64_t>(v);
  return ok;
}

// A reader of one shape of N field: ReadPlainAs with the shape's branches decided.
template <bool kHead, bool kDec>
struct PlainReader {
  [[gnu::always_inline]] bool operator()(const char* p, const PlainShape& s, int64_t* out) const {
    return ReadPlainAs<kHead, kDec>(p, s, out);
  }
};

// Runs `f` with the PlainReader for the shape `s`, chosen once.
template <typename F>
inline auto WithPlainReader(const PlainShape& s, F&& f) {
  if (s.headLen > 0) return s.dec > 0 ? f(PlainReader<true, true>{}) : f(PlainReader<true, false>{});
  return s.dec > 0 ? f(PlainReader<false, true>{}) : f(PlainReader<false, false>{});
}

inline bool ReadPlain(const char* p, const PlainShape& s, int64_t* out) {
  return WithPlainReader(s, [&](auto read) { return read(p, s, out); });
}

// The scaled value of an N field FastFixed can read, the usual text taking the quick way.
inline bool ReadFixed(const char* p, int len, int dec, const PlainShape& s, int64_t* out) {
  if (s.on && ReadPlain(p, s, out)) return true;
  return FastFixed(p, len, dec, out);
}

// Whether the 8 bytes at `p` are "YYYYMMDD" with a year the calendar has, month 01..12 and day
// 01..28: a date in every month, so such text needs no calendar check. False leaves the full
// check to the caller. The year test is the typed read's own, so the two never disagree.
[[gnu::always_inline]] inline bool IsPlainDate(const char* p) {
  uint64_t x;
  std::memcpy(&x, p, 8);
  if (!AllDigits(x, ~uint64_t{0})) return false;
  const int month = (p[4] - '0') * 10 + (p[5] - '0');
  const int day = (p[6] - '0') * 10 + (p[7] - '0');
  const int year = (p[0] - '0') * 1000 + (p[1] - '0') * 100 + (p[2] - '0') * 10 + (p[3] - '0');
  return year >= kFirstYear && year <= kLastYear && month >= 1 && month <= 12 && day >= 1 && day <= 28;
}

}  // namespace xb::plain
