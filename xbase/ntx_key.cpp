#include "xbase/ntx_key.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

#include "xbase/error.h"
#include "xbase/ntx_layout.h"

namespace xb::ntx {

namespace {

// Decimals whose scale factor is an exact double, so that rounding is decided on the value.
constexpr int kMaxKeyDecimals = 15;
// 10^d for every key's decimals d: exact, and no call into the maths library per key.
constexpr std::array<double, kMaxKeyDecimals + 1> kPowersOfTen = [] {
  std::array<double, kMaxKeyDecimals + 1> p{};
  double v = 1;
  for (double& x : p) {
    x = v;
    v *= 10;
  }
  return p;
}();
// Integers below this are written from a uint64_t; larger ones by the library.
constexpr double kTwoToThe64 = 18446744073709551616.0;
// Digits of the largest finite double (309) with room to spare.
constexpr int kMaxNumberDigits = 400;
// Negative numbers: digit character c is stored as kNegativeMirror - c ('0' -> ',', '9' -> '#').
constexpr int kNegativeMirror = 0x5C;

enum class Fit { Exact, Rounded, Saturated };

bool IsIdentifierChar(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// STR(|value|, length, decimals) with leading zeros; negatives mirrored digit by digit.
Fit FormatNumber(double value, int length, int decimals, char* out) {
  if (decimals < 0 || decimals > kMaxKeyDecimals || (decimals > 0 && decimals >= length))
    decimals = 0;  // the key specs refuse these; stay in bounds regardless
  const int intWidth = decimals > 0 ? length - decimals - 1 : length;
  const int digits = intWidth + decimals;
  const bool negative = value < 0;
  Fit fit = Fit::Exact;

  char buf[kMaxNumberDigits];
  const char* text = buf;  // the digits of the rounded magnitude
  int n = 0;
  const double magnitude = std::fabs(value);
  const double scale = kPowersOfTen[static_cast<size_t>(decimals)];
  const double scaled = magnitude * scale;
  if (std::isnan(value) || !std::isfinite(scaled)) {
    fit = Fit::Saturated;
  } else {
    const double rounded = std::round(scaled);  // half away from zero, like STR
    if (rounded / scale != magnitude) fit = Fit::Rounded;
    if (rounded < kTwoToThe64) {
      // Every key of a real table: the integer's digits written backwards from the end.
      uint64_t u = static_cast<uint64_t>(rounded);
      char* end = buf + sizeof buf;
      char* at = end;
      do {
        *--at = static_cast<char>('0' + u % 10);
        u /= 10;
      } while (u != 0);
      text = at;
      n = static_cast<int>(end - at);
    } else {
      // to_chars gives the same digits as "%.0f" without the locale-aware printf machinery.
      const auto res = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, 0);
      n = res.ec == std::errc() ? static_cast<int>(res.ptr - buf) : 0;
    }
    if (n <= 0 || n > digits) fit = Fit::Saturated;
  }

  char* p = out;
  auto put = [&](int digitIndex, char c) {
    if (decimals > 0 && digitIndex == intWidth) *p++ = '.';
    *p++ = c;
  };
  if (fit == Fit::Saturated) {
    for (int i = 0; i < digits; ++i) put(i, '9');
  } else {
    for (int i = 0; i < digits - n; ++i) put(i, '0');
    for (int i = 0; i < n; ++i) put(digits - n + i, text[i]);
  }

  bool isZero = fit != Fit::Saturated;
  for (int i = 0; i < length && isZero; ++i)
    if (out[i] != '0' && out[i] != '.') isZero = false;
  if (negative && !isZero) {
    for (int i = 0; i < length; ++i)
      if (out[i] != '.') out[i] = static_cast<char>(kNegativeMirror - out[i]);
  }
  return fit;
}

// DTOS of `d` into 8 bytes; false when the year does not have four digits.
bool WriteDtos(const Date& d, char* out) {
  int y, m, day;
  d.ToYmd(&y, &m, &day);
  if (y < 0 || y > 9999) {
    std::memset(out, y < 0 ? '0' : '9', 8);
    return false;
  }
  // "%04d%02d%02d" written digit by digit.
  const int parts[] = {y, m, day};
  const int widths[] = {4, 2, 2};
  char* at = out;
  for (int p = 0; p < 3; ++p) {
    int v = parts[p];
    for (int i = widths[p] - 1; i >= 0; --i, v /= 10) at[i] = static_cast<char>('0' + v % 10);
    at += widths[p];
  }
  return true;
}

void Pad(const char* bytes, size_t size, int length, char* out) {
  const size_t n = std::min(size, static_cast<size_t>(length));
  std::memcpy(out, bytes, n);
  std::memset(out + n, ' ', length - n);
}

}  // namespace

void CheckKeyType(const KeySpec& spec, const Value& value) {
  if (value.type == spec.type) return;
  const char* name = spec.type == ValueType::String   ? "a string"
                     : spec.type == ValueType::Number ? "a number"
                     : spec.type == ValueType::Date   ? "a date"
                                                      : "a logical";
  throw XBaseError(std::string("value is not ") + name + " like the index key");
}

int BareFieldIndex(std::string_view keyText, const std::vector<FieldDef>& fields) {
  std::string_view name = Trim(keyText);
  const size_t arrow = name.rfind("->");
  if (arrow != std::string_view::npos) name = Trim(name.substr(arrow + 2));
  if (name.empty() || (name.front() >= '0' && name.front() <= '9')) return -1;
  for (char c : name)
    if (!IsIdentifierChar(c)) return -1;
  return FindField(fields, name);
}

KeySpec FieldKeySpec(const FieldDef& field) {
  switch (field.type) {
    case FieldType::Character:
      if (field.length < 1 || field.length > kMaxKeySize)
        throw XBaseError("field " + field.name + " is too long for an index key (" +
                         std::to_string(field.length) + " bytes, at most " +
                         std::to_string(kMaxKeySize) + ")");
      return {ValueType::String, field.length, 0};
    case FieldType::Numeric:
    case FieldType::Float:
      if (field.length < 1 || field.length > kMaxKeySize || field.decimals > kMaxKeyDecimals ||
          (field.decimals > 0 && field.decimals >= field.length))
        throw XBaseError("field " + field.name + " has a size an index key cannot hold");
      return {ValueType::Number, field.length, field.decimals};
    case FieldType::Date:
      return {ValueType::Date, 8, 0};
    case FieldType::Logical:
      return {ValueType::Logical, 1, 0};
    case FieldType::Memo:
      break;
  }
  throw XBaseError("memo field " + field.name + " cannot be an index key");
}

void EncodeNumber(double value, int length, int decimals, char* out) {
  FormatNumber(value, length, decimals, out);
}

bool EncodeExact(const KeySpec& spec, const Value& value, char* out) {
  CheckKeyType(spec, value);
  switch (spec.type) {
    case ValueType::String: {
      Pad(value.text.data(), value.text.size(), spec.length, out);
      // Cutting trailing blanks loses nothing: keys are blank-padded anyway.
      const size_t last = value.text.find_last_not_of(' ');
      return last == std::string::npos || last < static_cast<size_t>(spec.length);
    }
    case ValueType::Number:
      return FormatNumber(value.number, spec.length, spec.decimals, out) == Fit::Exact;
    case ValueType::Date: {
      char dtos[8];
      bool exact = true;
      if (value.date)
        exact = WriteDtos(*value.date, dtos);
      else
        std::memset(dtos, ' ', 8);  // the empty date sorts before every date
      Pad(dtos, 8, spec.length, out);
      return exact;
    }
    case ValueType::Logical: {
      const char c = value.logical ? 'T' : 'F';
      Pad(&c, 1, spec.length, out);
      return true;
    }
  }
  return false;
}

void EncodeStored(const KeySpec& spec, const Value& value, char* out) { EncodeExact(spec, value, out); }

bool HasExactKey(const KeySpec& spec, const Value& value) {
  if (value.type != spec.type || spec.length > format::kNtxPageSize) return false;
  char scratch[format::kNtxPageSize];
  return EncodeExact(spec, value, scratch);
}

}  // namespace xb::ntx
