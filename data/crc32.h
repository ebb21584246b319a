#pragma once
// CRC-32 (IEEE 802.3, the zlib polynomial) for checksums of our own files.
#include <cstddef>
#include <cstdint>

namespace orv::data {

// Continues `crc` (0 to start) over `size` bytes.
uint32_t Crc32(uint32_t crc, const void* data, size_t size);

}  // namespace orv::data
