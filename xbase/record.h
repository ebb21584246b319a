#pragma once
// Typed reads and writes of one DBF record held as raw bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xbase/date.h"
#include "xbase/field.h"

namespace xb {

class Codec;

enum class NumParse { Ok, Blank, Bad };
// Parses the text of an N/F field ("  -12.50"). Blank text gives Blank; anything that is not a
// number gives Bad. Hot path of every scan: no allocation.
NumParse ParseNumeric(const char* text, int length, double* out);
// The same for a value with no decimals, exactly (no double rounding); Bad past int64.
NumParse ParseInteger(const char* text, int length, int64_t* out);

// Whether the text of a D field is neither blank (blanks, NULs, "00000000") nor a real date:
// what GetDate refuses.
bool DateTextMalformed(std::string_view text);

// Raw bytes of a field of `record` (record points at the deletion flag).
inline std::string_view FieldBytes(const uint8_t* record, const FieldDef& f) {
  return {reinterpret_cast<const char*>(record) + f.offset, static_cast<size_t>(f.length)};
}

// Typed getters. Blank N/F/D fields read as nullopt. A malformed N/F or D value throws
// XBaseError naming the field.
std::optional<double> GetNumber(const uint8_t* record, const FieldDef& f);
std::optional<int64_t> GetInteger(const uint8_t* record, const FieldDef& f);  // N/F, truncated toward 0
std::optional<Date> GetDate(const uint8_t* record, const FieldDef& f);
bool GetLogical(const uint8_t* record, const FieldDef& f);  // 'T','t','Y','y' are true
// C/L/N/D text decoded to UTF-8, as stored (with its blanks).
std::string GetText(const uint8_t* record, const FieldDef& f, const Codec& codec);
// The same with trailing blanks removed (leading blanks too when `both` is set).
std::string GetTrimmedText(const uint8_t* record, const FieldDef& f, const Codec& codec, bool both = false);

// A record being composed for append or edit. Setters validate against the field definition
// and throw XBaseError instead of cutting a value that does not fit.
class RecordBuffer {
 public:
  RecordBuffer(const std::vector<FieldDef>* fields, int recordLength);  // blank record
  RecordBuffer(const std::vector<FieldDef>* fields, const uint8_t* bytes, int recordLength);

  void SetText(int field, std::string_view utf8, const Codec& codec);  // C: too long throws
  void SetNumber(int field, double value);    // N/F: rounded to the field's decimals; too wide throws
  void SetInteger(int field, int64_t value);  // N/F
  void SetDate(int field, Date value);        // D
  void SetLogical(int field, bool value);     // L
  void SetBlank(int field);                   // any type: null / empty
  void SetDeleted(bool deleted);

  const uint8_t* data() const { return bytes_.data(); }
  uint8_t* mutable_data() { return bytes_.data(); }
  int size() const { return static_cast<int>(bytes_.size()); }
  const std::vector<FieldDef>& fields() const { return *fields_; }

 private:
  const std::vector<FieldDef>* fields_;
  std::vector<uint8_t> bytes_;
};

}  // namespace xb
