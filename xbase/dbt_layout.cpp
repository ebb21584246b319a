#include "xbase/dbt_layout.h"

#include <cstring>

#include "bytes/little_endian.h"
#include "xbase/error.h"

namespace xb::dbt {

std::vector<uint8_t> BuildEmptyFile() {
  std::vector<uint8_t> bytes(kBlockSize, 0);
  orv::bytes::StoreU32(bytes.data() + kNextFreeOffset, 1);
  return bytes;
}

std::optional<uint32_t> ParsePrefix(const uint8_t* block, const std::string& where) {
  if (std::memcmp(block, kPrefixSignature, sizeof kPrefixSignature) != 0) return std::nullopt;
  const uint32_t total = orv::bytes::LoadU32(block + kPrefixLengthOffset);
  if (total < static_cast<uint32_t>(kPrefixSize))
    throw XBaseError(where + " has a length shorter than its own prefix");
  return total - kPrefixSize;
}

}  // namespace xb::dbt
