#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "xbase/record.h"

namespace xb {

namespace {

// Skips leading and trailing blanks; returns false when nothing is left.
inline bool Trim(const char*& p, const char*& end) {
  while (p < end && (*p == ' ' || *p == '\0')) ++p;
  while (end > p && (end[-1] == ' ' || end[-1] == '\0')) --end;
  return p < end;
}

}  // namespace

NumParse ParseInteger(const char* text, int length, int64_t* out) {
  const char* p = text;
  const char* end = text + length;
  if (!Trim(p, end)) return NumParse::Blank;
  bool negative = false;
  if (*p == '-' || *p == '+') {
    negative = *p == '-';
    ++p;
  }
  if (p == end) return NumParse::Bad;
  uint64_t value = 0;
  const char* digits = p;
  for (; p < end && *p >= '0' && *p <= '9'; ++p) {
    if (value > (UINT64_MAX - 9) / 10) return NumParse::Bad;
    value = value * 10 + static_cast<uint64_t>(*p - '0');
  }
  // A fraction of zeros ("12.00") is still an integer; any other fraction is not.
  if (p < end && *p == '.') {
    for (++p; p < end && *p == '0'; ++p) {
    }
  }
  if (p != end || (p == digits)) return NumParse::Bad;
  if (value > static_cast<uint64_t>(INT64_MAX) + (negative ? 1 : 0)) return NumParse::Bad;
  *out = negative ? static_cast<int64_t>(0 - value) : static_cast<int64_t>(value);
  return NumParse::Ok;
}

NumParse ParseNumeric(const char* text, int length, double* out) {
  const char* p = text;
  const char* end = text + length;
  if (!Trim(p, end)) return NumParse::Blank;
  bool negative = false;
  if (*p == '-' || *p == '+') {
    negative = *p == '-';
    ++p;
  }
  // Exact for up to 18 significant digits: integer mantissa scaled once by a power of ten.
  uint64_t mantissa = 0;
  int digits = 0, scale = 0;
  bool seenDot = false, any = false;
  for (; p < end; ++p) {
    char c = *p;
    if (c >= '0' && c <= '9') {
      any = true;
      if (digits < 18) {
        mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
        if (mantissa) ++digits;
        if (seenDot) ++scale;
      } else if (!seenDot) {
        --scale;  // digits past 18 before the point only shift the magnitude
      }
    } else if (c == '.' && !seenDot) {
      seenDot = true;
    } else {
      break;
    }
  }
  if (!any) return NumParse::Bad;
  if (p < end && (*p == 'e' || *p == 'E')) {
    // Rare: fall back to strtod on a bounded copy.
    char buf[64];
    size_t n = static_cast<size_t>(end - text);
    if (n >= sizeof buf) return NumParse::Bad;
    std::memcpy(buf, text, n);
    buf[n] = '\0';
    char* stop = nullptr;
    double v = std::strtod(buf, &stop);
    while (*stop == ' ') ++stop;
    if (*stop != '\0' || !std::isfinite(v)) return NumParse::Bad;
    *out = v;
    return NumParse::Ok;
  }
  if (p != end) return NumParse::Bad;
  static constexpr double kPow10[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9,
                                      1e10, 1e11, 1e12, 1e13, 1e14, 1e15, 1e16, 1e17, 1e18};
  double v = static_cast<double>(mantissa);
  if (scale > 0) v = scale <= 18 ? v / kPow10[scale] : v / std::pow(10.0, scale);
  else if (scale < 0) v *= std::pow(10.0, -scale);
  *out = negative ? -v : v;
  return NumParse::Ok;
}

}  // namespace xb
