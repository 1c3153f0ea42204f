// The kernels shared by the vector forms. A form includes this once, after
// defining VX_VECTOR_TARGET (its target attribute) and, in an anonymous
// namespace, LoadUnaligned(const uint8_t*), the one place the forms differ.
// Everything here has internal linkage, so each form gets its own copy
// compiled for its own instruction set.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Rows have no alignment and hold plain bytes: the short accesses go through
// memcpy, which compiles to single moves.
inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }
inline uint16_t Load16(const uint8_t* p) {
  uint16_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
inline void Store16(uint8_t* p, uint32_t v) {
  const uint16_t low = static_cast<uint16_t>(v);
  std::memcpy(p, &low, sizeof low);
}

inline bool IsAligned16(const void* p) { return reinterpret_cast<uintptr_t>(p) % 16 == 0; }

// MOVDQA written out: compilers tuned for recent processors emit MOVDQU for
// aligned accesses too, and the fault on a misaligned address is what keeps
// the prologues honest.
VX_VECTOR_TARGET inline __m128i LoadAligned(const uint8_t* p) {
  __m128i v;
  __asm__("movdqa %1, %0" : "=x"(v) : "m"(*reinterpret_cast<const __m128i*>(p)));
  return v;
}
VX_VECTOR_TARGET inline void StoreAligned(uint8_t* p, __m128i v) {
  __asm__("movdqa %1, %0" : "=m"(*reinterpret_cast<__m128i*>(p)) : "x"(v));
}
// 8 bytes in the low half of a vector; no alignment needed.
VX_VECTOR_TARGET inline __m128i Load64(const uint8_t* p) {
  return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
}
VX_VECTOR_TARGET inline void Store64(uint8_t* p, __m128i v) {
  _mm_storel_epi64(reinterpret_cast<__m128i*>(p), v);
}

// The source alignment is tested once per row; each answer has its own copy
// of the loops, so they carry no test per pass.
template <bool kAlignedSource>
VX_VECTOR_TARGET inline __m128i LoadSource(const uint8_t* p) {
  if constexpr (kAlignedSource) {
    return LoadAligned(p);
  } else {
    return LoadUnaligned(p);
  }
}

// ---- One channel ----

// 64, then 32, then 16 bytes at a time; d is 16-byte aligned.
template <bool kAlignedSource>
VX_VECTOR_TARGET inline void C1Vectors(const uint8_t*& s, uint8_t*& d, size_t& n, __m128i mask) {
  while (n >= 64) {
    // All loads before the stores: in place, nothing is stored over a byte
    // still to be read.
    const __m128i a = LoadSource<kAlignedSource>(s);
    const __m128i b = LoadSource<kAlignedSource>(s + 16);
    const __m128i c = LoadSource<kAlignedSource>(s + 32);
    const __m128i e = LoadSource<kAlignedSource>(s + 48);
    StoreAligned(d, _mm_and_si128(a, mask));
    StoreAligned(d + 16, _mm_and_si128(b, mask));
    StoreAligned(d + 32, _mm_and_si128(c, mask));
    StoreAligned(d + 48, _mm_and_si128(e, mask));
    s += 64;
    d += 64;
    n -= 64;
  }
  if (n >= 32) {
    const __m128i a = LoadSource<kAlignedSource>(s);
    const __m128i b = LoadSource<kAlignedSource>(s + 16);
    StoreAligned(d, _mm_and_si128(a, mask));
    StoreAligned(d + 16, _mm_and_si128(b, mask));
    s += 32;
    d += 32;
    n -= 32;
  }
  if (n >= 16) {
    StoreAligned(d, _mm_and_si128(LoadSource<kAlignedSource>(s), mask));
    s += 16;
    d += 16;
    n -= 16;
  }
}

// Fewer than 16 bytes left: 8, 4, 2, 1, never a whole vector, so nothing
// past the row's last byte is touched.
VX_VECTOR_TARGET inline void C1Tail(const uint8_t* s, uint8_t* d, size_t n, __m128i mask,
                                    uint32_t word) {
  if (n >= 8) {
    Store64(d, _mm_and_si128(Load64(s), mask));
    s += 8;
    d += 8;
    n -= 8;
  }
  if (n >= 4) {
    Store32(d, Load32(s) & word);
    s += 4;
    d += 4;
    n -= 4;
  }
  if (n >= 2) {
    Store16(d, Load16(s) & word);
    s += 2;
    d += 2;
    n -= 2;
  }
  if (n >= 1) *d = static_cast<uint8_t>(*s & word);
}

VX_VECTOR_TARGET inline void C1Row(const uint8_t* s, uint8_t* d, size_t n, __m128i mask,
                                   uint32_t word) {
  const size_t r = reinterpret_cast<uintptr_t>(d) % 16;
  // Single bytes up to the next 16-byte boundary of d, unless the row ends
  // first; it then has fewer than 15 bytes and the tail takes them all.
  if (r != 0 && n >= 16 - r) {
    const size_t head = 16 - r;
    for (size_t i = 0; i < head; ++i) d[i] = static_cast<uint8_t>(s[i] & word);
    s += head;
    d += head;
    n -= head;
  }
  if (IsAligned16(s)) {
    C1Vectors<true>(s, d, n, mask);
  } else {
    C1Vectors<false>(s, d, n, mask);
  }
  C1Tail(s, d, n, mask, word);
}

VX_VECTOR_TARGET inline void C1Rows(uint8_t constant, const uint8_t* src, int32_t srcStep,
                                    uint8_t* dst, int32_t dstStep, int32_t width,
                                    int32_t height) {
  const uint32_t word = uint32_t{constant} * 0x01010101u;
  const __m128i mask = _mm_set1_epi32(static_cast<int32_t>(word));
  const size_t n = static_cast<size_t>(width);
  for (int32_t y = 0;;) {
    C1Row(src, dst, n, mask, word);
    // No step past the last row: the address after it may lie outside the image.
    if (++y == height) break;
    src += srcStep;
    dst += dstStep;
  }
}

// ---- Three channels ----

// The constant's bytes repeated along 48 bytes (16 pixels, three vectors),
// and the pieces of it that the short steps use.
struct C3Masks {
  __m128i v0;      // c0 c1 c2 ... c0; its low half is Q0
  __m128i v1;      // c1 c2 c0 ... c1; its low half is Q2
  __m128i v2;      // c2 c0 c1 ... c2
  uint32_t pixel;  // c0 c1 c2 00
  uint32_t quad;   // c2 c0 c1 c2, bytes 8-11 of a 4-pixel step
};

// Built from the pixel word with 64-bit lane shifts and ORs only.
VX_VECTOR_TARGET inline C3Masks MakeC3Masks(const uint8_t* constant) {
  C3Masks m;
  m.pixel = uint32_t{constant[0]} | uint32_t{constant[1]} << 8 | uint32_t{constant[2]} << 16;
  const __m128i w = _mm_cvtsi32_si128(static_cast<int32_t>(m.pixel));
  const __m128i q0 = _mm_or_si128(_mm_or_si128(w, _mm_slli_epi64(w, 24)), _mm_slli_epi64(w, 48));
  const __m128i t = _mm_srli_epi64(_mm_slli_epi64(w, 24), 32);  // c1 c2 00 ...
  const __m128i q1 = _mm_or_si128(_mm_slli_epi64(q0, 8), _mm_srli_epi64(t, 8));
  const __m128i q2 = _mm_or_si128(_mm_slli_epi64(q0, 16), t);
  m.v0 = _mm_unpacklo_epi64(q0, q1);
  m.v1 = _mm_unpacklo_epi64(q2, q0);
  m.v2 = _mm_unpacklo_epi64(q1, q2);
  m.quad = static_cast<uint32_t>(_mm_cvtsi128_si32(q1));
  return m;
}

// 4 pixels, 12 bytes: 8 with Q0 and 4 with the first four bytes of Q1.
VX_VECTOR_TARGET inline void C3Quad(const uint8_t* s, uint8_t* d, const C3Masks& m) {
  const __m128i low = Load64(s);
  const uint32_t high = Load32(s + 8);
  Store64(d, _mm_and_si128(low, m.v0));
  Store32(d + 8, high & m.quad);
}

inline void C3Pixel(const uint8_t* s, uint8_t* d, uint32_t pixel) {
  const uint16_t low = Load16(s);
  const uint8_t high = s[2];
  Store16(d, low & pixel);
  d[2] = static_cast<uint8_t>(high & (pixel >> 16));
}

// Pixels that bring an even destination offset r (mod 16) to a 16-byte
// boundary: the least p with r + 3p a multiple of 16.
constexpr size_t ProloguePixels(uintptr_t r) {
  if (r == 0) return 0;
  if (r >= 14) return 6;
  if (r >= 12) return 12;
  if (r >= 10) return 2;
  if (r >= 8) return 8;
  if (r >= 6) return 14;
  if (r >= 4) return 4;
  return 10;
}
static_assert((2 + 3 * ProloguePixels(2)) % 16 == 0 && (4 + 3 * ProloguePixels(4)) % 16 == 0 &&
              (6 + 3 * ProloguePixels(6)) % 16 == 0 && (8 + 3 * ProloguePixels(8)) % 16 == 0 &&
              (10 + 3 * ProloguePixels(10)) % 16 == 0 &&
              (12 + 3 * ProloguePixels(12)) % 16 == 0 &&
              (14 + 3 * ProloguePixels(14)) % 16 == 0);

// 16 pixels (three vectors) at a time, then 8 and 4; d is 16-byte aligned.
template <bool kAlignedSource>
VX_VECTOR_TARGET inline void C3Vectors(const uint8_t*& s, uint8_t*& d, size_t& n,
                                       const C3Masks& m) {
  // Values, not the struct's memory: the stores' memory outputs would
  // otherwise make the compiler reload the masks on every pass.
  const __m128i v0 = m.v0, v1 = m.v1, v2 = m.v2;
  while (n >= 16) {
    const __m128i a = LoadSource<kAlignedSource>(s);
    const __m128i b = LoadSource<kAlignedSource>(s + 16);
    const __m128i c = LoadSource<kAlignedSource>(s + 32);
    StoreAligned(d, _mm_and_si128(a, v0));
    StoreAligned(d + 16, _mm_and_si128(b, v1));
    StoreAligned(d + 32, _mm_and_si128(c, v2));
    s += 48;
    d += 48;
    n -= 16;
  }
  if (n >= 8) {
    const __m128i a = LoadSource<kAlignedSource>(s);
    const __m128i b = Load64(s + 16);
    StoreAligned(d, _mm_and_si128(a, v0));
    Store64(d + 16, _mm_and_si128(b, v1));
    s += 24;
    d += 24;
    n -= 8;
  }
  if (n >= 4) {
    C3Quad(s, d, m);
    s += 12;
    d += 12;
    n -= 4;
  }
}

VX_VECTOR_TARGET inline void C3Row(const uint8_t* s, uint8_t* d, size_t n, const C3Masks& m) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(d);
  // Short rows, and rows with an odd destination, take 4-pixel steps only;
  // the prologue is sized for even offsets.
  if (n < 32 || address % 2 != 0) {
    for (; n >= 4; n -= 4, s += 12, d += 12) C3Quad(s, d, m);
  } else {
    const size_t head = ProloguePixels(address % 16);
    for (size_t i = 0; i < head; ++i, s += 3, d += 3) C3Pixel(s, d, m.pixel);
    n -= head;
    if (IsAligned16(s)) {
      C3Vectors<true>(s, d, n, m);
    } else {
      C3Vectors<false>(s, d, n, m);
    }
  }
  for (; n > 0; --n, s += 3, d += 3) C3Pixel(s, d, m.pixel);
}

VX_VECTOR_TARGET inline void C3Rows(const uint8_t* constant, const uint8_t* src, int32_t srcStep,
                                    uint8_t* dst, int32_t dstStep, int32_t width,
                                    int32_t height) {
  const C3Masks m = MakeC3Masks(constant);
  const size_t n = static_cast<size_t>(width);
  for (int32_t y = 0;;) {
    C3Row(src, dst, n, m);
    if (++y == height) break;
    src += srcStep;
    dst += dstStep;
  }
}

}  // namespace
