#pragma once
// Layout of a saved in-memory dataset. All integers little-endian.
//
//   header   magic "ORVMEMDS" (8 bytes), version u16, reserved u16 (0), field count u32
//   field    type code u8, size u32 (String: most characters, else 0), name length u16,
//            name (UTF-8)
//   rows     row count u32, then per row and field: null flag u8 (0 or 1) and, when 0,
//            the value: Int32 i32, Int64 i64, Float f64 (IEEE bits), String u32 length +
//            UTF-8 bytes, Date i64 Julian day, Boolean u8 (0 or 1)
//   trailer  CRC-32 (crc32.h) of every byte before it, u32
#include <cstdint>

namespace orv::data::memfile {

constexpr char kMagic[8] = {'O', 'R', 'V', 'M', 'E', 'M', 'D', 'S'};
constexpr uint16_t kVersion = 1;
constexpr int kHeaderSize = 16;
constexpr int kTrailerSize = 4;
constexpr uint32_t kMaxFields = 1024;
constexpr uint16_t kMaxNameBytes = 255;
constexpr uint32_t kMaxStringSize = 1u << 20;

// Type codes on disk (independent of the FieldType enum's values).
constexpr uint8_t kInt32 = 1;
constexpr uint8_t kInt64 = 2;
constexpr uint8_t kFloat = 3;
constexpr uint8_t kString = 4;
constexpr uint8_t kDate = 5;
constexpr uint8_t kBoolean = 6;

}  // namespace orv::data::memfile
