#include "xbase/ntx_key.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "xbase/error.h"
#include "xbase/ntx_layout.h"

namespace xb::ntx {

namespace {

// Decimals whose scale factor is an exact double, so that rounding is decided on the value.
constexpr int kMaxKeyDecimals = 15;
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

  char buf[400];
  int n = 0;
  const double magnitude = std::fabs(value);
  const double scale = std::pow(10.0, decimals);
  const double scaled = magnitude * scale;
  if (std::isnan(value) || !std::isfinite(scaled)) {
    fit = Fit::Saturated;
  } else {
    const double rounded = std::round(scaled);  // half away from zero, like STR
    if (rounded / scale != magnitude) fit = Fit::Rounded;
    // to_chars gives the same digits as "%.0f" without the locale-aware printf machinery,
    // which dominated index builds.
    const auto res = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, 0);
    n = res.ec == std::errc() ? static_cast<int>(res.ptr - buf) : 0;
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
    for (int i = 0; i < n; ++i) put(digits - n + i, buf[i]);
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
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04d%02d%02d", y, m, day);
  std::memcpy(out, buf, 8);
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

void EncodeStored(const KeySpec& spec, const Value& value, char* out) {
  CheckKeyType(spec, value);
  switch (spec.type) {
    case ValueType::String:
      Pad(value.text.data(), value.text.size(), spec.length, out);
      return;
    case ValueType::Number:
      FormatNumber(value.number, spec.length, spec.decimals, out);
      return;
    case ValueType::Date: {
      char dtos[8];
      if (value.date)
        WriteDtos(*value.date, dtos);
      else
        std::memset(dtos, ' ', 8);  // the empty date sorts before every date
      Pad(dtos, 8, spec.length, out);
      return;
    }
    case ValueType::Logical: {
      const char c = value.logical ? 'T' : 'F';
      Pad(&c, 1, spec.length, out);
      return;
    }
  }
}

bool HasExactKey(const KeySpec& spec, const Value& value) {
  if (value.type != spec.type) return false;
  switch (spec.type) {
    case ValueType::String: {
      // Cutting trailing blanks loses nothing: keys are blank-padded anyway.
      const size_t last = value.text.find_last_not_of(' ');
      return last == std::string::npos || last < static_cast<size_t>(spec.length);
    }
    case ValueType::Number: {
      char buf[format::kNtxPageSize];
      if (spec.length > format::kNtxPageSize) return false;
      return FormatNumber(value.number, spec.length, spec.decimals, buf) == Fit::Exact;
    }
    case ValueType::Date: {
      if (!value.date) return true;
      char buf[8];
      return WriteDtos(*value.date, buf);
    }
    case ValueType::Logical:
      return true;
  }
  return false;
}

}  // namespace xb::ntx
