#pragma once
// Little-endian integers and IEEE doubles inside byte buffers: the one codec every binary
// format of the project (DBF, DBT, NTX, the compound file, BIFF records, prepared reports)
// reads and writes its numbers with. Header-only, no dependencies, so every library may use it.
#include <bit>
#include <cstdint>
#include <cstring>

namespace orv::bytes {

namespace detail {

template <typename U>
U LoadUnsigned(const void* at) {
  const auto* p = static_cast<const unsigned char*>(at);
  U v = 0;
  for (size_t i = 0; i < sizeof(U); ++i) v |= static_cast<U>(static_cast<U>(p[i]) << (8 * i));
  return v;
}

template <typename U>
void StoreUnsigned(void* at, U v) {
  auto* p = static_cast<unsigned char*>(at);
  for (size_t i = 0; i < sizeof(U); ++i) p[i] = static_cast<unsigned char>(v >> (8 * i));
}

}  // namespace detail

// Each Load reads the value stored at `p`; REQUIRES: p points at sizeof(value) readable bytes.
// Each Store writes `v` there; REQUIRES: p points at sizeof(v) writable bytes.
inline uint16_t LoadU16(const void* p) { return detail::LoadUnsigned<uint16_t>(p); }
inline uint32_t LoadU32(const void* p) { return detail::LoadUnsigned<uint32_t>(p); }
inline uint64_t LoadU64(const void* p) { return detail::LoadUnsigned<uint64_t>(p); }
inline int32_t LoadI32(const void* p) { return static_cast<int32_t>(LoadU32(p)); }
inline float LoadF32(const void* p) { return std::bit_cast<float>(LoadU32(p)); }
inline double LoadF64(const void* p) { return std::bit_cast<double>(LoadU64(p)); }

inline void StoreU16(void* p, uint16_t v) { detail::StoreUnsigned(p, v); }
inline void StoreU32(void* p, uint32_t v) { detail::StoreUnsigned(p, v); }
inline void StoreU64(void* p, uint64_t v) { detail::StoreUnsigned(p, v); }
inline void StoreI32(void* p, int32_t v) { StoreU32(p, static_cast<uint32_t>(v)); }
inline void StoreF32(void* p, float v) { StoreU32(p, std::bit_cast<uint32_t>(v)); }
inline void StoreF64(void* p, double v) { StoreU64(p, std::bit_cast<uint64_t>(v)); }

}  // namespace orv::bytes
