#pragma once
// Byte layout of NTX files shared by the index reader and the bulk builder: the header in
// page 0 and the slots of a B-tree page. Internal to the table engine.
#include <cstdint>
#include <string>

#include "xbase/format.h"

namespace xb::ntx {

// Offsets inside page 0.
constexpr int kSignatureOffset = 0;      // uint16
constexpr int kVersionOffset = 2;        // uint16, bumped by writers on every change
constexpr int kRootOffset = 4;           // uint32 file offset of the root page
constexpr int kNextFreeOffset = 8;       // uint32 file offset of the first free page, 0 if none
constexpr int kItemSizeOffset = 12;      // uint16, key size + 8
constexpr int kKeySizeOffset = 14;       // uint16
constexpr int kDecimalsOffset = 16;      // uint16
constexpr int kMaxItemsOffset = 18;      // uint16, keys a page may hold
constexpr int kHalfPageOffset = 20;      // uint16, max items / 2
constexpr int kExpressionOffset = 22;    // NUL-terminated text, 256 bytes
constexpr int kUniqueOffset = 278;       // byte, 1 for UNIQUE indexes
constexpr uint16_t kClipper87Signature = 0x0003;  // same layout as 0x0006

// A page: uint16 item count, then (max items + 1) uint16 offsets of item slots inside the page,
// then the slots. An item is uint32 left child page offset (0 in leaves), uint32 record number,
// key bytes. The slot named by offsets[count] holds only the rightmost child pointer.
constexpr int kPageCountOffset = 0;     // uint16
constexpr int kPageSlotsOffset = 2;     // uint16 per slot
constexpr int kSlotEntrySize = 2;
constexpr int kItemChildOffset = 0;     // uint32
constexpr int kItemRecnoOffset = 4;     // uint32
constexpr int kItemHeaderSize = 8;      // the key follows

// Offset inside a page of the entry that holds slot `slot`'s offset.
constexpr int SlotEntryOffset(int slot) { return kPageSlotsOffset + kSlotEntrySize * slot; }

// Longest key this engine writes; keeps at least two keys per page.
constexpr int kMaxKeySize = 250;

// Keys per page for a key of `keySize` bytes, the way Clipper sizes its pages.
inline int MaxItemsFor(int keySize) {
  return (format::kNtxPageSize - 4) / (keySize + kItemHeaderSize + 2) - 1;
}

// True when a page with `maxItems` items of `itemSize` bytes (plus the spare slot and the
// offsets array) fits in one page.
inline bool PageFits(int maxItems, int itemSize) {
  const long need = SlotEntryOffset(0) + static_cast<long>(kSlotEntrySize) * (maxItems + 1) +
                    static_cast<long>(maxItems + 1) * itemSize;
  return maxItems >= 1 && need <= format::kNtxPageSize;
}

// Offset of slot `slot` in a freshly laid out page.
inline int SlotOffset(int maxItems, int itemSize, int slot) {
  return SlotEntryOffset(maxItems + 1) + slot * itemSize;
}

struct Header {
  uint16_t signature = format::kNtxSignature;
  uint16_t version = 1;
  uint32_t root = 0;
  uint32_t nextFree = 0;
  uint16_t itemSize = 0;
  uint16_t keySize = 0;
  uint16_t decimals = 0;
  uint16_t maxItems = 0;
  uint16_t halfPage = 0;
  std::string expression;
  bool unique = false;
};

// Writes `h` into the 1024 bytes of page 0 (zeroed first).
void WriteHeader(const Header& h, uint8_t* page);

// Reads and checks page 0 of a file of `fileSize` bytes. Throws XBaseError naming `where` when
// any field is inconsistent: signature, sizes, root offset, expression text.
Header ParseHeader(const uint8_t* page, uint64_t fileSize, const std::string& where);

}  // namespace xb::ntx
