#pragma once
// The header of a DBF table as this engine writes it: the 32 fixed bytes, one descriptor per
// field and the terminator. Internal to the table engine.
#include <cstdint>
#include <optional>
#include <vector>

#include "xbase/date.h"
#include "xbase/field.h"

namespace xb {

// Stores `d` as the three last-update bytes at p: years since 1900, month, day.
// REQUIRES: 1900 <= d.Year() <= 2155.
void PutHeaderDate(uint8_t* p, Date d);
// Stores today's local date the same way.
void PutToday(uint8_t* p);

// Bytes of a header for `fields` (stored names, types, lengths, decimals) holding `count`
// records of `recordLength` bytes: version byte (with memo when a field is M), last-update date
// (`date`, or today when nullopt), count, header and record lengths, language byte, descriptors
// and terminator. A C field wider than 255 keeps its high length byte in the decimals byte.
std::vector<uint8_t> BuildDbfHeader(const std::vector<FieldDef>& fields, int recordLength, uint32_t count,
                                    uint8_t languageByte, const std::optional<Date>& date);

}  // namespace xb
