#pragma once
// Constants of dBASE III / Clipper tables that records, locks and indexes share. The headers
// have their own layout files: dbf_layout.h, dbt_layout.h, ntx_layout.h.
#include <cstdint>

namespace xb::format {

// ---- DBF record ----
constexpr uint8_t kRecordLive = ' ';
constexpr uint8_t kRecordDeleted = '*';
constexpr uint8_t kEndOfFile = 0x1A;     // after the last record; ends a dBASE III memo

// ---- Memo fields ----
constexpr int kMemoFieldLength = 10;        // DBT block number as right-aligned digits

// ---- Locks (Clipper convention) ----
constexpr int64_t kLockBase = 1000000000;   // record n is locked at kLockBase + n, 1 byte
constexpr int64_t kFileLockLength = 1000000000;
// Marker byte locked shared by every open handle and exclusive by an exclusive open;
// it lies outside the Clipper range so it never collides with record or file locks.
constexpr int64_t kOpenMarkerOffset = 2100000000;
// Byte locked by a program across a save of several rows (exclusive) and by a reader of those
// rows (shared), so the reader never sees the save half done. An exclusive open (a pack) takes
// it too, since a pack replaces the file under whoever holds it.
constexpr int64_t kRowSetLockOffset = 2100000001;

// ---- NTX (Clipper) index ----
constexpr int kNtxPageSize = 1024;
constexpr int kNtxHeaderSize = 1024;        // the header occupies page 0
constexpr int kNtxKeyExpressionLength = 256;
constexpr uint16_t kNtxSignature = 0x0006;

}  // namespace xb::format
