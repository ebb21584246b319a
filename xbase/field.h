#pragma once
// Field definitions of a DBF table.
#include <string>
#include <string_view>
#include <vector>

namespace xb {

enum class FieldType : char {
  Character = 'C',
  Numeric = 'N',
  Float = 'F',  // read like N
  Date = 'D',
  Logical = 'L',
  Memo = 'M',
};

struct FieldDef {
  std::string name;  // upper case, at most 10 characters once stored
  FieldType type = FieldType::Character;
  int length = 0;    // bytes in the record; C fields may exceed 255 (Clipper long fields)
  int decimals = 0;  // N/F only
  int offset = 0;    // byte offset in the record; 0 is the deletion flag, so fields start at 1
};

// Normalises a requested field name the way the file stores it: upper case, cut to 10 characters.
std::string StoredFieldName(std::string_view requested);

// Index of the field named `name` (any case), or -1.
int FindField(const std::vector<FieldDef>& fields, std::string_view name);

}  // namespace xb
