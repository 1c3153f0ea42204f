// The plain vector copy the benches time beside memcpy: the widest vectors
// the processor runs, four to a pass so that the loop's own work stays out of
// the way from L1, ordinary loads and stores, no prefetch, no streaming.
// The faster of the two is the machine's limit for one pass that reads and
// writes every byte once; a form that comes near it has nothing left to gain
// in the caches.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "imaging/form_choice.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#endif

namespace vector_copy {

using Copy = void (*)(uint8_t* dst, const uint8_t* src, size_t bytes);

// Each a loop the compiler keeps as written: a copy loop it recognised would
// become a memcpy call, timing memcpy twice, and the empty asm that holds the
// vectors in registers keeps it from recognising one. The tail is memcpy's.
#if defined(__x86_64__) || defined(__i386__)
__attribute__((target("avx2"))) inline void Avx2(uint8_t* dst, const uint8_t* src, size_t bytes) {
  size_t i = 0;
  for (; i + 128 <= bytes; i += 128) {
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 32));
    __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 64));
    __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + i + 96));
    __asm__("" : "+x"(a), "+x"(b), "+x"(c), "+x"(d));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), a);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 32), b);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 64), c);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i + 96), d);
  }
  std::memcpy(dst + i, src + i, bytes - i);
}

__attribute__((target("sse2"))) inline void Sse2(uint8_t* dst, const uint8_t* src, size_t bytes) {
  size_t i = 0;
  for (; i + 64 <= bytes; i += 64) {
    __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
    __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 16));
    __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 32));
    __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i + 48));
    __asm__("" : "+x"(a), "+x"(b), "+x"(c), "+x"(d));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), a);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 16), b);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 32), c);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 48), d);
  }
  std::memcpy(dst + i, src + i, bytes - i);
}

// The widest this processor runs; null without SSE2 (then memcpy alone is the limit).
inline Copy Widest(const ProcessorFeatures& features) {
  if (features.avx2) return Avx2;
  if (features.sse2) return Sse2;
  return nullptr;
}

// What Widest chose, in words for the reports.
inline const char* Describe(Copy copy) {
  if (copy == Avx2) return "32-byte AVX2 loads and stores";
  if (copy == Sse2) return "16-byte SSE2 loads and stores";
  return "none";
}

#elif defined(__aarch64__)
// Advanced SIMD is part of every AArch64 processor: no feature to ask for.
inline void Neon(uint8_t* dst, const uint8_t* src, size_t bytes) {
  size_t i = 0;
  for (; i + 64 <= bytes; i += 64) {
    uint8x16_t a = vld1q_u8(src + i);
    uint8x16_t b = vld1q_u8(src + i + 16);
    uint8x16_t c = vld1q_u8(src + i + 32);
    uint8x16_t d = vld1q_u8(src + i + 48);
    __asm__("" : "+w"(a), "+w"(b), "+w"(c), "+w"(d));
    vst1q_u8(dst + i, a);
    vst1q_u8(dst + i + 16, b);
    vst1q_u8(dst + i + 32, c);
    vst1q_u8(dst + i + 48, d);
  }
  std::memcpy(dst + i, src + i, bytes - i);
}

inline Copy Widest(const ProcessorFeatures&) { return Neon; }

inline const char* Describe(Copy copy) {
  return copy == Neon ? "16-byte NEON loads and stores" : "none";
}

#else
// No vector copy known here: memcpy alone is the limit.
inline Copy Widest(const ProcessorFeatures&) { return nullptr; }
inline const char* Describe(Copy) { return "none"; }
#endif

}  // namespace vector_copy
