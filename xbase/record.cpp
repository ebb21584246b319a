#include "xbase/record.h"

#include <charconv>
#include <cmath>
#include <cstring>

#include "xbase/codec.h"
#include "xbase/error.h"
#include "xbase/format.h"

namespace xb {

namespace {

std::string Describe(const FieldDef& f) {
  std::string d = f.name + " (" + static_cast<char>(f.type) + " " + std::to_string(f.length);
  if (f.decimals > 0) d += "," + std::to_string(f.decimals);
  return d + ")";
}

bool IsNumericType(const FieldDef& f) { return f.type == FieldType::Numeric || f.type == FieldType::Float; }

[[noreturn]] void WrongType(const FieldDef& f, const char* wanted) {
  throw XBaseError("field " + Describe(f) + " is not " + wanted);
}

[[noreturn]] void Malformed(const FieldDef& f, const uint8_t* record, const char* what) {
  std::string text(FieldBytes(record, f));
  for (char& c : text)
    if (static_cast<unsigned char>(c) < 0x20) c = '?';
  throw XBaseError("field " + f.name + " holds " + what + " \"" + text + "\"");
}

bool AllBlank(std::string_view bytes) {
  for (char c : bytes)
    if (c != ' ' && c != '\0') return false;
  return true;
}

}  // namespace

std::optional<double> GetNumber(const uint8_t* record, const FieldDef& f) {
  if (!IsNumericType(f)) WrongType(f, "numeric");
  double v = 0;
  switch (ParseNumeric(reinterpret_cast<const char*>(record) + f.offset, f.length, &v)) {
    case NumParse::Ok:
      return v;
    case NumParse::Blank:
      return std::nullopt;
    case NumParse::Bad:
      break;
  }
  Malformed(f, record, "a malformed number");
}

std::optional<int64_t> GetInteger(const uint8_t* record, const FieldDef& f) {
  if (!IsNumericType(f)) WrongType(f, "numeric");
  const char* text = reinterpret_cast<const char*>(record) + f.offset;
  int64_t i = 0;
  switch (ParseInteger(text, f.length, &i)) {
    case NumParse::Ok:
      return i;
    case NumParse::Blank:
      return std::nullopt;
    case NumParse::Bad:
      break;
  }
  // A fraction or an exponent: go through double and cut toward zero.
  double v = 0;
  if (ParseNumeric(text, f.length, &v) == NumParse::Ok) {
    double t = std::trunc(v);
    if (t >= -9223372036854775808.0 && t < 9223372036854775808.0) return static_cast<int64_t>(t);
    Malformed(f, record, "a number too large for an integer:");
  }
  Malformed(f, record, "a malformed number");
}

// Writers other than Clipper leave empty dates as zeros.
static bool BlankDate(std::string_view text) { return AllBlank(text) || text == "00000000"; }

bool DateTextMalformed(std::string_view text) { return !BlankDate(text) && !Date::FromDtos(text); }

std::optional<Date> GetDate(const uint8_t* record, const FieldDef& f) {
  if (f.type != FieldType::Date) WrongType(f, "a date");
  std::string_view text = FieldBytes(record, f);
  if (BlankDate(text)) return std::nullopt;
  std::optional<Date> d = Date::FromDtos(text);
  if (!d) Malformed(f, record, "an invalid date");
  return d;
}

bool GetLogical(const uint8_t* record, const FieldDef& f) {
  if (f.type != FieldType::Logical) WrongType(f, "logical");
  char c = static_cast<char>(record[f.offset]);
  return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

std::string GetText(const uint8_t* record, const FieldDef& f, const Codec& codec) {
  return codec.Decode(FieldBytes(record, f));
}

std::string GetTrimmedText(const uint8_t* record, const FieldDef& f, const Codec& codec, bool both) {
  std::string_view text = FieldBytes(record, f);
  // Some writers pad with NULs instead of blanks; neither is part of the value.
  size_t end = text.size();
  while (end > 0 && (text[end - 1] == ' ' || text[end - 1] == '\0')) --end;
  size_t begin = 0;
  if (both)
    while (begin < end && (text[begin] == ' ' || text[begin] == '\0')) ++begin;
  return codec.Decode(text.substr(begin, end - begin));
}

// ---- RecordBuffer ----

RecordBuffer::RecordBuffer(const std::vector<FieldDef>* fields, int recordLength)
    : fields_(fields), bytes_(static_cast<size_t>(recordLength), ' ') {}

RecordBuffer::RecordBuffer(const std::vector<FieldDef>* fields, const uint8_t* bytes, int recordLength)
    : fields_(fields), bytes_(bytes, bytes + recordLength) {}

namespace {

const FieldDef& FieldAt(const std::vector<FieldDef>& fields, int field) {
  if (field < 0 || static_cast<size_t>(field) >= fields.size())
    throw XBaseError("no field number " + std::to_string(field) + " in a record of " +
                     std::to_string(fields.size()) + " fields");
  return fields[static_cast<size_t>(field)];
}

// Writes `text` right-aligned into the field, or throws when it is wider.
void PutRightAligned(uint8_t* record, const FieldDef& f, std::string_view text, std::string_view shown) {
  if (text.size() > static_cast<size_t>(f.length))
    throw XBaseError("value " + std::string(shown) + " does not fit field " + Describe(f));
  uint8_t* dst = record + f.offset;
  size_t pad = static_cast<size_t>(f.length) - text.size();
  std::memset(dst, ' ', pad);
  std::memcpy(dst + pad, text.data(), text.size());
}

// Longest text FormatFixed writes: 309 integer digits, the point and 255 decimals, a sign.
constexpr size_t kMaxFixed = 600;

// Writes finite `value` with exactly `decimals` decimals into `out` (kMaxFixed bytes) and
// returns the length, or 0 when it would not fit. Rounds half away from zero on the shortest
// decimal form of the value, so 1.005 gives "1.01" and 2.5 gives "3" as typed, not as the
// nearest binary fraction would round. No locale is involved.
size_t FormatFixed(double value, int decimals, char* out) {
  if (decimals < 0 || decimals > 255) return 0;
  char buf[400];
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (r.ec != std::errc()) return 0;
  std::string_view s(buf, static_cast<size_t>(r.ptr - buf));
  bool negative = false;
  if (!s.empty() && s[0] == '-') {
    negative = true;
    s.remove_prefix(1);
  }
  size_t dot = s.find('.');
  std::string_view whole = s.substr(0, dot);
  std::string_view frac = dot == std::string_view::npos ? std::string_view() : s.substr(dot + 1);
  const size_t dec = static_cast<size_t>(decimals);
  // digits: a spare leading 0 for the carry, the integer digits, then `decimals` digits.
  char digits[kMaxFixed];
  if (1 + whole.size() + dec > sizeof digits) return 0;
  size_t n = 0;
  digits[n++] = '0';
  for (char c : whole) digits[n++] = c;
  for (size_t i = 0; i < dec; ++i) digits[n++] = i < frac.size() ? frac[i] : '0';
  if (frac.size() > dec && frac[dec] >= '5') {
    size_t i = n - 1;
    while (digits[i] == '9') digits[i--] = '0';
    ++digits[i];
  }
  const size_t intEnd = n - dec;
  size_t first = 0;
  while (first + 1 < intEnd && digits[first] == '0') ++first;
  bool nonzero = false;
  for (size_t i = first; i < n; ++i) nonzero = nonzero || digits[i] != '0';
  size_t len = 0;
  if (negative && nonzero) out[len++] = '-';  // a value that rounds to zero is plain zero
  for (size_t i = first; i < intEnd; ++i) out[len++] = digits[i];
  if (dec > 0) {
    out[len++] = '.';
    for (size_t i = intEnd; i < n; ++i) out[len++] = digits[i];
  }
  return len;
}

}  // namespace

void RecordBuffer::SetText(int field, std::string_view utf8, const Codec& codec) {
  const FieldDef& f = FieldAt(*fields_, field);
  if (f.type != FieldType::Character) WrongType(f, "a character field");
  std::string bytes = codec.Encode(utf8);
  if (bytes.size() > static_cast<size_t>(f.length))
    throw XBaseError("text \"" + std::string(utf8) + "\" (" + std::to_string(bytes.size()) +
                     " bytes) does not fit field " + Describe(f));
  uint8_t* dst = bytes_.data() + f.offset;
  std::memcpy(dst, bytes.data(), bytes.size());
  std::memset(dst + bytes.size(), ' ', static_cast<size_t>(f.length) - bytes.size());
}

void RecordBuffer::SetNumber(int field, double value) {
  const FieldDef& f = FieldAt(*fields_, field);
  if (!IsNumericType(f)) WrongType(f, "numeric");
  char shown[64];
  auto s = std::to_chars(shown, shown + sizeof shown, value);
  std::string shownText(shown, s.ec == std::errc() ? static_cast<size_t>(s.ptr - shown) : 0);
  if (!std::isfinite(value))
    throw XBaseError("value " + shownText + " cannot be stored in field " + Describe(f));
  char text[kMaxFixed];
  size_t n = FormatFixed(value, f.decimals, text);
  if (n == 0) throw XBaseError("value " + shownText + " does not fit field " + Describe(f));
  PutRightAligned(bytes_.data(), f, std::string_view(text, n), shownText);
}

void RecordBuffer::SetInteger(int field, int64_t value) {
  const FieldDef& f = FieldAt(*fields_, field);
  if (!IsNumericType(f)) WrongType(f, "numeric");
  char buf[300];
  auto r = std::to_chars(buf, buf + 32, value);
  std::string_view shown(buf, static_cast<size_t>(r.ptr - buf));
  char* end = r.ptr;
  if (f.decimals > 0) {
    if (static_cast<size_t>(f.decimals) + 1 > sizeof buf - 32)
      throw XBaseError("value " + std::string(shown) + " does not fit field " + Describe(f));
    *end++ = '.';
    std::memset(end, '0', static_cast<size_t>(f.decimals));
    end += f.decimals;
  }
  PutRightAligned(bytes_.data(), f, std::string_view(buf, static_cast<size_t>(end - buf)), shown);
}

void RecordBuffer::SetDate(int field, Date value) {
  const FieldDef& f = FieldAt(*fields_, field);
  if (f.type != FieldType::Date) WrongType(f, "a date");
  // Years 1 to 9999 only: eight digits, and no arithmetic on day numbers far out of range.
  if (value.jdn < Date::FromYmd(1, 1, 1).jdn || value.jdn > Date::FromYmd(9999, 12, 31).jdn)
    throw XBaseError("day number " + std::to_string(value.jdn) + " is outside years 1-9999 for field " +
                     Describe(f));
  std::string text = value.ToDtos();
  std::memcpy(bytes_.data() + f.offset, text.data(), text.size());
}

void RecordBuffer::SetLogical(int field, bool value) {
  const FieldDef& f = FieldAt(*fields_, field);
  if (f.type != FieldType::Logical) WrongType(f, "logical");
  bytes_[static_cast<size_t>(f.offset)] = value ? 'T' : 'F';
}

void RecordBuffer::SetBlank(int field) {
  const FieldDef& f = FieldAt(*fields_, field);
  std::memset(bytes_.data() + f.offset, ' ', static_cast<size_t>(f.length));
}

void RecordBuffer::SetDeleted(bool deleted) {
  bytes_[0] = deleted ? format::kRecordDeleted : format::kRecordLive;
}

}  // namespace xb
