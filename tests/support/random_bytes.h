/* Deterministic bytes for test and benchmark data: xorshift64 from a seed
 * spread by the golden ratio, one stream for C and C++ alike. */
#ifndef VX_RANDOM_BYTES_H
#define VX_RANDOM_BYTES_H

#include <stddef.h>
#include <stdint.h>

static inline uint64_t VxRandomState(uint64_t seed) { return seed * 0x9E3779B97F4A7C15ull + 1u; }

/* The next 64-bit state; its bits 24 to 31 make the next byte. */
static inline uint64_t VxNextRandom(uint64_t* state) {
  *state ^= *state << 13;
  *state ^= *state >> 7;
  *state ^= *state << 17;
  return *state;
}

static inline uint8_t VxNextRandomByte(uint64_t* state) {
  return (uint8_t)(VxNextRandom(state) >> 24);
}

static inline void VxFillRandom(uint8_t* p, size_t n, uint64_t seed) {
  uint64_t state = VxRandomState(seed);
  for (size_t i = 0; i < n; ++i) p[i] = VxNextRandomByte(&state);
}

#ifdef __cplusplus
#include <vector>

/* The same stream, one byte at a time. */
class RandomBytes {
 public:
  explicit RandomBytes(uint64_t seed) : state_(VxRandomState(seed)) {}
  uint8_t Next() { return VxNextRandomByte(&state_); }
  void Fill(uint8_t* p, size_t n) {
    for (size_t i = 0; i < n; ++i) p[i] = Next();
  }
  std::vector<uint8_t> Take(size_t n) {
    std::vector<uint8_t> v(n);
    Fill(v.data(), n);
    return v;
  }

 private:
  uint64_t state_;
};
#endif

#endif
