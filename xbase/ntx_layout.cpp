/*
 * Writes and checks the NTX header in page 0. WriteHeader zeroes the header bytes and stores each
 * field little-endian at its fixed offset. ParseHeader loads the same offsets back, then rejects
 * any header whose signature, sizes, page offsets or expression text do not agree, throwing
 * XBaseError through Corrupt. PageOffsetInFile is the shared rule that a page offset must name a
 * whole page after page 0.
 */
#include "xbase/ntx_layout.h"

#include <algorithm>
#include <cstring>

#include "bytes/little_endian.h"
#include "xbase/error.h"

namespace xb::ntx {

using orv::bytes::LoadU16;
using orv::bytes::LoadU32;
using orv::bytes::StoreU16;
using orv::bytes::StoreU32;

void WriteHeader(const Header& h, uint8_t* page) {
  // Zeroing first leaves a NUL after the copied expression and clears every byte no field sets.
  std::memset(page, 0, format::kNtxHeaderSize);
  StoreU16(page + kSignatureOffset, h.signature);
  StoreU16(page + kVersionOffset, h.version);
  StoreU32(page + kRootOffset, h.root);
  StoreU32(page + kNextFreeOffset, h.nextFree);
  StoreU16(page + kItemSizeOffset, h.itemSize);
  StoreU16(page + kKeySizeOffset, h.keySize);
  StoreU16(page + kDecimalsOffset, h.decimals);
  StoreU16(page + kMaxItemsOffset, h.maxItems);
  StoreU16(page + kHalfPageOffset, h.halfPage);
  // The caller keeps the text under 256 bytes so that the NUL terminator fits.
  std::memcpy(page + kExpressionOffset, h.expression.data(),
              std::min<size_t>(h.expression.size(), format::kNtxKeyExpressionLength - 1));
  page[kUniqueOffset] = h.unique ? 1 : 0;
}

namespace {

[[noreturn]] void Corrupt(const std::string& where, const std::string& what) {
  throw XBaseError("Index " + where + " is corrupt: " + what);
}

// 64-bit sum so offset + page size cannot wrap; e.g. in a 3072-byte file 1024 and 2048 pass, while
// 0, 1500 and 3072 fail.
bool PageOffsetInFile(uint32_t offset, uint64_t fileSize) {
  return offset >= format::kNtxPageSize && offset % format::kNtxPageSize == 0 &&
         static_cast<uint64_t>(offset) + format::kNtxPageSize <= fileSize;
}

}  // namespace

Header ParseHeader(const uint8_t* page, uint64_t fileSize, const std::string& where) {
  Header h;
  h.signature = LoadU16(page + kSignatureOffset);
  if (h.signature != format::kNtxSignature && h.signature != kClipper87Signature)
    Corrupt(where, "bad signature " + std::to_string(h.signature) + " (not an NTX index)");
  h.version = LoadU16(page + kVersionOffset);
  h.root = LoadU32(page + kRootOffset);
  h.nextFree = LoadU32(page + kNextFreeOffset);
  h.itemSize = LoadU16(page + kItemSizeOffset);
  h.keySize = LoadU16(page + kKeySizeOffset);
  h.decimals = LoadU16(page + kDecimalsOffset);
  h.maxItems = LoadU16(page + kMaxItemsOffset);
  h.halfPage = LoadU16(page + kHalfPageOffset);
  h.unique = page[kUniqueOffset] != 0;

  if (h.keySize == 0) Corrupt(where, "key size is 0");
  // Items are the 8-byte child/recno header plus the key, so a 10-byte key needs item size 18.
  if (h.itemSize != h.keySize + kItemHeaderSize)
    Corrupt(where, "item size " + std::to_string(h.itemSize) + " does not match key size " +
                       std::to_string(h.keySize));
  // Example: 10-byte keys give 50 items of 18 bytes; 2 + 2*51 + 51*18 = 1022 bytes, which fits in
  // 1024.
  if (!PageFits(h.maxItems, h.itemSize))
    Corrupt(where, std::to_string(h.maxItems) + " keys of " + std::to_string(h.keySize) +
                       " bytes do not fit in a page");
  if (h.decimals != 0 && h.decimals >= h.keySize)
    Corrupt(where, "key decimals " + std::to_string(h.decimals) + " exceed the key size");
  if (!PageOffsetInFile(h.root, fileSize))
    Corrupt(where, "root page offset " + std::to_string(h.root) + " lies outside the file");
  // A nextFree of 0 means no free page, so only nonzero offsets are checked.
  if (h.nextFree != 0 && !PageOffsetInFile(h.nextFree, fileSize))
    Corrupt(where, "free page offset " + std::to_string(h.nextFree) + " lies outside the file");

  const char* text = reinterpret_cast<const char*>(page + kExpressionOffset);
  // The search is bounded to the 256-byte field, so an unterminated expression fails here rather
  // than reading past it.
  const void* nul = std::memchr(text, 0, format::kNtxKeyExpressionLength);
  if (nul == nullptr) Corrupt(where, "the key expression is not terminated");
  h.expression.assign(text, static_cast<const char*>(nul) - text);
  for (unsigned char c : h.expression)
    if (c < 0x20 || c == 0x7F) Corrupt(where, "the key expression holds control characters");
  if (h.expression.find_first_not_of(' ') == std::string::npos)
    Corrupt(where, "the key expression is empty");
  return h;
}

}  // namespace xb::ntx
