#pragma once
// On-disk layout of dBASE III / Clipper tables (DBF), their memo files (DBT)
// and Clipper NTX indexes. All multi-byte integers are little-endian.
#include <cstdint>

namespace xb::format {

// ---- DBF header (32 bytes) ----
constexpr int kDbfHeaderSize = 32;
constexpr int kDbfVersionOffset = 0;        // 0x03 plain, 0x83 with DBT memo
constexpr int kDbfDateOffset = 1;           // YY (years since 1900), MM, DD of last update
constexpr int kDbfRecordCountOffset = 4;    // uint32
constexpr int kDbfHeaderLengthOffset = 8;   // uint16: header + descriptors + terminator
constexpr int kDbfRecordLengthOffset = 10;  // uint16: includes the deletion flag byte
constexpr int kDbfLanguageOffset = 29;      // code page (language driver) byte
constexpr uint8_t kDbfVersionPlain = 0x03;
constexpr uint8_t kDbfVersionMemo = 0x83;

// ---- DBF field descriptor (32 bytes each, after the header) ----
constexpr int kFieldDescriptorSize = 32;
constexpr int kFieldNameLength = 11;        // 10 characters + NUL
constexpr int kFieldMaxNameChars = 10;
constexpr int kFieldTypeOffset = 11;
constexpr int kFieldLengthOffset = 16;
constexpr int kFieldDecimalsOffset = 17;    // Clipper: high byte of a C field's length
constexpr uint8_t kDescriptorTerminator = 0x0D;
constexpr uint8_t kEndOfFile = 0x1A;

// ---- DBF record ----
constexpr uint8_t kRecordLive = ' ';
constexpr uint8_t kRecordDeleted = '*';
constexpr int kMaxFields = 1024;

// ---- DBT memo (dBASE III) ----
constexpr int kDbtBlockSize = 512;
constexpr int kMemoFieldLength = 10;        // block number as right-aligned digits

// ---- Locks (Clipper convention) ----
constexpr int64_t kLockBase = 1000000000;   // record n is locked at kLockBase + n, 1 byte
constexpr int64_t kFileLockLength = 1000000000;
// Marker byte locked shared by every open handle and exclusive by an exclusive open;
// it lies outside the Clipper range so it never collides with record or file locks.
constexpr int64_t kOpenMarkerOffset = 2100000000;

// ---- NTX (Clipper) index ----
constexpr int kNtxPageSize = 1024;
constexpr int kNtxHeaderSize = 1024;        // the header occupies page 0
constexpr int kNtxKeyExpressionLength = 256;
constexpr uint16_t kNtxSignature = 0x0006;

}  // namespace xb::format
