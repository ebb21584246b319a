#pragma once
// A small, portable pseudo-random generator (xoshiro256**): the same seed gives the same
// numbers on every compiler and platform, which std::mt19937 with std:: distributions does not.
#include <cstdint>

namespace orv::chain {

class Random {
 public:
  // Seeds the state from `seed` and a `stream` number through splitmix64.
  explicit Random(uint64_t seed, uint64_t stream = 0) {
    uint64_t x = seed ^ (stream * 0x9E3779B97F4A7C15ULL) ^ 0x6A09E667F3BCC909ULL;
    for (uint64_t& s : s_) {
      x += 0x9E3779B97F4A7C15ULL;
      uint64_t z = x;
      z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
      z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
      s = z ^ (z >> 31);
    }
  }

  uint64_t Next() {
    const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return result;
  }
  // Uniform in [0, n); n > 0.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>(((Next() >> 32) * n) >> 32); }
  // Uniform in [lo, hi].
  int Between(int lo, int hi) { return lo + static_cast<int>(Below(static_cast<uint32_t>(hi - lo + 1))); }
  // True with probability perMille / 1000.
  bool PerMille(uint32_t perMille) { return Below(1000) < perMille; }
  // Index drawn from `count` integer weights (not all zero).
  int Weighted(const int* weights, int count) {
    int total = 0;
    for (int i = 0; i < count; ++i) total += weights[i];
    int r = static_cast<int>(Below(static_cast<uint32_t>(total)));
    for (int i = 0; i < count; ++i) {
      if (r < weights[i]) return i;
      r -= weights[i];
    }
    return count - 1;
  }

 private:
  static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t s_[4];
};

}  // namespace orv::chain
