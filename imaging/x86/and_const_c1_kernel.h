// The one-channel kernel of the vector forms: every byte ANDed with one
// constant, over the Ops of and_const_vector_ops.h.
#pragma once

#include "imaging/x86/and_const_vector_ops.h"

namespace {

template <typename Ops>
struct C1Masks {
  typename Ops::Vec wide;
  __m128i narrow;
  uint32_t word;  // the constant in all four bytes
};

template <typename Ops>
VX_VECTOR_TARGET inline C1Masks<Ops> MakeC1Masks(uint8_t constant) {
  C1Masks<Ops> m;
  m.word = uint32_t{constant} * 0x01010101u;
  m.wide = Ops::Splat32(m.word);
  m.narrow = _mm_set1_epi32(static_cast<int32_t>(m.word));
  return m;
}

// 4, then 2, then 1 vectors at a time; d is aligned to the vector width.
template <typename Ops, bool kAlignedSource>
VX_VECTOR_TARGET inline void C1Vectors(const uint8_t*& s, uint8_t*& d, size_t& n,
                                       typename Ops::Vec mask) {
  using Vec = typename Ops::Vec;
  constexpr size_t W = Ops::kBytes;
  while (n >= 4 * W) {
    // All loads before the stores: in place, nothing is stored over a byte
    // still to be read.
    const Vec a = LoadSource<Ops, kAlignedSource>(s);
    const Vec b = LoadSource<Ops, kAlignedSource>(s + W);
    const Vec c = LoadSource<Ops, kAlignedSource>(s + 2 * W);
    const Vec e = LoadSource<Ops, kAlignedSource>(s + 3 * W);
    Ops::Store(d, Ops::And(a, mask));
    Ops::Store(d + W, Ops::And(b, mask));
    Ops::Store(d + 2 * W, Ops::And(c, mask));
    Ops::Store(d + 3 * W, Ops::And(e, mask));
    s += 4 * W;
    d += 4 * W;
    n -= 4 * W;
  }
  if (n >= 2 * W) {
    const Vec a = LoadSource<Ops, kAlignedSource>(s);
    const Vec b = LoadSource<Ops, kAlignedSource>(s + W);
    Ops::Store(d, Ops::And(a, mask));
    Ops::Store(d + W, Ops::And(b, mask));
    s += 2 * W;
    d += 2 * W;
    n -= 2 * W;
  }
  if (n >= W) {
    Ops::Store(d, Ops::And(LoadSource<Ops, kAlignedSource>(s), mask));
    s += W;
    d += W;
    n -= W;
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

template <typename Ops, bool kAlignedSource>
VX_VECTOR_TARGET inline void C1Body(const uint8_t*& s, uint8_t*& d, size_t& n,
                                    const C1Masks<Ops>& m, Stores stores) {
  if (stores == Stores::kNonTemporal) {
    C1Vectors<typename Ops::Streaming, kAlignedSource>(s, d, n, m.wide);
  } else {
    C1Vectors<Ops, kAlignedSource>(s, d, n, m.wide);
  }
  if constexpr (Ops::kBytes > 16) {
    C1Vectors<typename Ops::Narrow, kAlignedSource>(s, d, n, m.narrow);
  }
}

template <typename Ops>
VX_VECTOR_TARGET inline __attribute__((always_inline)) void C1Row(const uint8_t* s, uint8_t* d,
                                                                  size_t n, const C1Masks<Ops>& m,
                                                                  Stores stores) {
  const size_t r = reinterpret_cast<uintptr_t>(d) % 16;
  // Single bytes up to the next 16-byte boundary of d, unless the row ends
  // first; it then has fewer than 15 bytes and the tail takes them all.
  if (r != 0 && n >= 16 - r) {
    const size_t head = 16 - r;
    for (size_t i = 0; i < head; ++i) d[i] = static_cast<uint8_t>(s[i] & m.word);
    s += head;
    d += head;
    n -= head;
  }
  if constexpr (Ops::kBytes > 16) {
    // One 16-byte vector to the wide vectors' alignment.
    if (IsAligned<16>(d) && !IsAligned<Ops::kBytes>(d) && n >= 16) {
      using Narrow = typename Ops::Narrow;
      Narrow::Store(d, Narrow::And(Narrow::LoadUnaligned(s), m.narrow));
      s += 16;
      d += 16;
      n -= 16;
    }
  }
  if constexpr (Ops::kAlignedLoads) {
    if (IsAligned<Ops::kBytes>(s)) {
      C1Body<Ops, true>(s, d, n, m, stores);
    } else {
      C1Body<Ops, false>(s, d, n, m, stores);
    }
  } else {
    C1Body<Ops, false>(s, d, n, m, stores);
  }
  C1Tail(s, d, n, m.narrow, m.word);
}

// Inlined into each caller, so that a caller whose stores and rows are fixed
// carries no code for the others.
template <typename Ops>
VX_VECTOR_TARGET inline __attribute__((always_inline)) void C1Rows(
    uint8_t constant, const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
    int32_t width, int32_t height, Stores stores, bool joinRows) {
  const C1Masks<Ops> m = MakeC1Masks<Ops>(constant);
  size_t n = static_cast<size_t>(width);
  if (joinRows) JoinRows<1>(srcStep, dstStep, n, height);
  for (int32_t y = 0;;) {
    C1Row<Ops>(src, dst, n, m, stores);
    // No step past the last row: the address after it may lie outside the image.
    if (++y == height) break;
    src += srcStep;
    dst += dstStep;
  }
  FinishStores(stores);
}

}  // namespace
