// The pixel kernel of the vector forms: pixels of three or four bytes, each
// byte ANDed with its channel's constant, over the Ops of
// and_const_vector_ops.h.
//
// A pass covers as many pixels as a vector has bytes: kPixel vectors. For
// three bytes the mask repeats every three vectors (48 bytes, 16 pixels, at
// 16 bytes), for four bytes it is the same in every vector.
#pragma once

#include "imaging/x86/and_const_vector_ops.h"

namespace {

template <size_t kPixel>
constexpr size_t kMaskVectors = kPixel == 3 ? 3 : 1;

template <typename Ops, size_t kPixel>
struct PixelMasks {
  typename Ops::Vec wide[kMaskVectors<kPixel>];
  __m128i narrow[kMaskVectors<kPixel>];
  uint32_t pixel;  // one pixel's constant bytes, the rest zero
  uint32_t quad;   // bytes 8-11 of the pattern, for the 4-pixel step
};

// For three bytes, built from the pixel word with 64-bit lane shifts and ORs
// only: Q0 = c0 c1 c2 c0 c1 c2 c0 c1, Q1 = c2 c0 c1 ..., Q2 = c1 c2 c0 ...,
// and the 48-byte pattern is Q0 Q1 Q2 Q0 Q1 Q2.
template <typename Ops, size_t kPixel>
VX_VECTOR_TARGET inline PixelMasks<Ops, kPixel> MakePixelMasks(const uint8_t* constant) {
  PixelMasks<Ops, kPixel> m;
  if constexpr (kPixel == 3) {
    m.pixel = uint32_t{constant[0]} | uint32_t{constant[1]} << 8 | uint32_t{constant[2]} << 16;
    const __m128i w = _mm_cvtsi32_si128(static_cast<int32_t>(m.pixel));
    const __m128i q0 = _mm_or_si128(_mm_or_si128(w, _mm_slli_epi64(w, 24)), _mm_slli_epi64(w, 48));
    const __m128i t = _mm_srli_epi64(_mm_slli_epi64(w, 24), 32);  // c1 c2 00 ...
    const __m128i q1 = _mm_or_si128(_mm_slli_epi64(q0, 8), _mm_srli_epi64(t, 8));
    const __m128i q2 = _mm_or_si128(_mm_slli_epi64(q0, 16), t);
    m.narrow[0] = _mm_unpacklo_epi64(q0, q1);
    m.narrow[1] = _mm_unpacklo_epi64(q2, q0);
    m.narrow[2] = _mm_unpacklo_epi64(q1, q2);
    m.quad = static_cast<uint32_t>(_mm_cvtsi128_si32(q1));
  } else {
    m.pixel = Load32(constant);
    m.narrow[0] = _mm_set1_epi32(static_cast<int32_t>(m.pixel));
    m.quad = m.pixel;
  }
  if constexpr (Ops::kBytes == 16) {
    for (size_t j = 0; j < kMaskVectors<kPixel>; ++j) m.wide[j] = m.narrow[j];
  } else {
    // 32 bytes: the 16-byte pieces in pattern order, two to a vector.
    constexpr size_t k = kMaskVectors<kPixel>;
    for (size_t j = 0; j < k; ++j) {
      m.wide[j] = Ops::Join(m.narrow[(2 * j) % k], m.narrow[(2 * j + 1) % k]);
    }
  }
  return m;
}

// 4 pixels at any alignment: 8 bytes with Q0, then 4 more (three-byte
// pixels: c2 c0 c1 c2) or 8 more (four-byte pixels: Q0 again).
template <size_t kPixel>
VX_VECTOR_TARGET inline void PixelQuad(const uint8_t* s, uint8_t* d, __m128i v0, uint32_t quad) {
  const __m128i low = Load64(s);
  if constexpr (kPixel == 3) {
    const uint32_t high = Load32(s + 8);
    Store64(d, _mm_and_si128(low, v0));
    Store32(d + 8, high & quad);
  } else {
    const __m128i high = Load64(s + 8);
    Store64(d, _mm_and_si128(low, v0));
    Store64(d + 8, _mm_and_si128(high, v0));
  }
}

template <size_t kPixel>
inline void PixelOne(const uint8_t* s, uint8_t* d, uint32_t pixel) {
  if constexpr (kPixel == 3) {
    const uint16_t low = Load16(s);
    const uint8_t high = s[2];
    Store16(d, low & pixel);
    d[2] = static_cast<uint8_t>(high & (pixel >> 16));
  } else {
    Store32(d, Load32(s) & pixel);
  }
}

// Pixels that bring a destination offset r (mod 16) to a 16-byte boundary:
// the least p with r + kPixel * p a multiple of 16. Three-byte rows come here
// with even offsets, four-byte rows with multiples of 4.
template <size_t kPixel>
constexpr size_t ProloguePixels(uintptr_t r) {
  if (r == 0) return 0;
  if constexpr (kPixel == 4) {
    return (16 - r) / 4;
  } else {
    if (r >= 14) return 6;
    if (r >= 12) return 12;
    if (r >= 10) return 2;
    if (r >= 8) return 8;
    if (r >= 6) return 14;
    if (r >= 4) return 4;
    return 10;
  }
}
static_assert((2 + 3 * ProloguePixels<3>(2)) % 16 == 0 &&
              (4 + 3 * ProloguePixels<3>(4)) % 16 == 0 &&
              (6 + 3 * ProloguePixels<3>(6)) % 16 == 0 &&
              (8 + 3 * ProloguePixels<3>(8)) % 16 == 0 &&
              (10 + 3 * ProloguePixels<3>(10)) % 16 == 0 &&
              (12 + 3 * ProloguePixels<3>(12)) % 16 == 0 &&
              (14 + 3 * ProloguePixels<3>(14)) % 16 == 0);
static_assert((4 + 4 * ProloguePixels<4>(4)) % 16 == 0 &&
              (8 + 4 * ProloguePixels<4>(8)) % 16 == 0 &&
              (12 + 4 * ProloguePixels<4>(12)) % 16 == 0);

// Offsets the prologue cannot align with whole pixels take 4-pixel steps
// only (three-byte rows: odd offsets, as the prologue is sized for even ones).
template <size_t kPixel>
constexpr uintptr_t kPrologueGrain = kPixel == 3 ? 2 : 4;

// One pass; d is aligned to the vector width. All loads come before the
// stores: in place, nothing is stored over a byte still to be read.
template <typename Ops, size_t kPixel, bool kAlignedSource>
VX_VECTOR_TARGET inline void PixelPass(const uint8_t*& s, uint8_t*& d, size_t& n,
                                       typename Ops::Vec m0, typename Ops::Vec m1,
                                       typename Ops::Vec m2) {
  using Vec = typename Ops::Vec;
  constexpr size_t W = Ops::kBytes;
  const Vec a = LoadSource<Ops, kAlignedSource>(s);
  const Vec b = LoadSource<Ops, kAlignedSource>(s + W);
  const Vec c = LoadSource<Ops, kAlignedSource>(s + 2 * W);
  if constexpr (kPixel == 3) {
    Ops::Store(d, Ops::And(a, m0));
    Ops::Store(d + W, Ops::And(b, m1));
    Ops::Store(d + 2 * W, Ops::And(c, m2));
  } else {
    const Vec e = LoadSource<Ops, kAlignedSource>(s + 3 * W);
    Ops::Store(d, Ops::And(a, m0));
    Ops::Store(d + W, Ops::And(b, m1));
    Ops::Store(d + 2 * W, Ops::And(c, m2));
    Ops::Store(d + 3 * W, Ops::And(e, m0));
  }
  s += kPixel * W;
  d += kPixel * W;
  n -= W;
}

// Whole passes while they fit.
template <typename Ops, size_t kPixel, bool kAlignedSource>
VX_VECTOR_TARGET inline void PixelPasses(const uint8_t*& s, uint8_t*& d, size_t& n,
                                         const typename Ops::Vec* masks) {
  using Vec = typename Ops::Vec;
  constexpr size_t k = kMaskVectors<kPixel>;
  // Values, not the struct's memory: the stores' memory outputs would
  // otherwise make the compiler reload the masks on every pass.
  const Vec m0 = masks[0], m1 = masks[1 % k], m2 = masks[2 % k];
  while (n >= Ops::kBytes) PixelPass<Ops, kPixel, kAlignedSource>(s, d, n, m0, m1, m2);
}

// After the passes, fewer than 16 pixels: one 8-pixel step (three bytes: a
// vector and 8 bytes; four bytes: two vectors), then one 4-pixel step. d is
// 16-byte aligned.
template <typename Ops, size_t kPixel, bool kAlignedSource>
VX_VECTOR_TARGET inline void PixelSteps(const uint8_t*& s, uint8_t*& d, size_t& n,
                                        const PixelMasks<Ops, kPixel>& m) {
  using Narrow = typename Ops::Narrow;
  const __m128i v0 = m.narrow[0];
  if (n >= 8) {
    const __m128i a = LoadSource<Narrow, kAlignedSource>(s);
    if constexpr (kPixel == 3) {
      const __m128i b = Load64(s + 16);
      Narrow::Store(d, _mm_and_si128(a, v0));
      Store64(d + 16, _mm_and_si128(b, m.narrow[1]));
    } else {
      const __m128i b = LoadSource<Narrow, kAlignedSource>(s + 16);
      Narrow::Store(d, _mm_and_si128(a, v0));
      Narrow::Store(d + 16, _mm_and_si128(b, v0));
    }
    s += 8 * kPixel;
    d += 8 * kPixel;
    n -= 8;
  }
  if (n >= 4) {
    PixelQuad<kPixel>(s, d, v0, m.quad);
    s += 4 * kPixel;
    d += 4 * kPixel;
    n -= 4;
  }
}

template <typename Ops, size_t kPixel, bool kAlignedSource>
VX_VECTOR_TARGET inline void PixelBody(const uint8_t*& s, uint8_t*& d, size_t& n,
                                       const PixelMasks<Ops, kPixel>& m, Stores stores) {
  if (stores == Stores::kNonTemporal) {
    PixelPasses<typename Ops::Streaming, kPixel, kAlignedSource>(s, d, n, m.wide);
  } else {
    PixelPasses<Ops, kPixel, kAlignedSource>(s, d, n, m.wide);
  }
  if constexpr (Ops::kBytes > 16) {
    PixelPasses<typename Ops::Narrow, kPixel, kAlignedSource>(s, d, n, m.narrow);
  }
  PixelSteps<Ops, kPixel, kAlignedSource>(s, d, n, m);
}

template <typename Ops, size_t kPixel>
VX_VECTOR_TARGET inline __attribute__((always_inline)) void PixelRow(
    const uint8_t* s, uint8_t* d, size_t n, const PixelMasks<Ops, kPixel>& m, Stores stores) {
  const uintptr_t address = reinterpret_cast<uintptr_t>(d);
  if (n < 32 || address % kPrologueGrain<kPixel> != 0) {
    for (; n >= 4; n -= 4, s += 4 * kPixel, d += 4 * kPixel) {
      PixelQuad<kPixel>(s, d, m.narrow[0], m.quad);
    }
  } else {
    const size_t head = ProloguePixels<kPixel>(address % 16);
    for (size_t i = 0; i < head; ++i, s += kPixel, d += kPixel) PixelOne<kPixel>(s, d, m.pixel);
    n -= head;
    if constexpr (Ops::kBytes > 16) {
      // To the wide vectors' alignment with 16-byte vectors: a 16-pixel pass
      // of three-byte pixels (48 bytes), one vector of four-byte pixels.
      if (!IsAligned<Ops::kBytes>(d)) {
        using Narrow = typename Ops::Narrow;
        if constexpr (kPixel == 3) {
          if (n >= 16) {
            PixelPass<Narrow, kPixel, false>(s, d, n, m.narrow[0], m.narrow[1], m.narrow[2]);
          }
        } else {
          Narrow::Store(d, Narrow::And(Narrow::LoadUnaligned(s), m.narrow[0]));
          s += 16;
          d += 16;
          n -= 4;
        }
      }
    }
    if constexpr (Ops::kAlignedLoads) {
      if (IsAligned<Ops::kBytes>(s)) {
        PixelBody<Ops, kPixel, true>(s, d, n, m, stores);
      } else {
        PixelBody<Ops, kPixel, false>(s, d, n, m, stores);
      }
    } else {
      PixelBody<Ops, kPixel, false>(s, d, n, m, stores);
    }
  }
  for (; n > 0; --n, s += kPixel, d += kPixel) PixelOne<kPixel>(s, d, m.pixel);
}

template <typename Ops, size_t kPixel>
VX_VECTOR_TARGET inline __attribute__((always_inline)) void PixelRows(
    const uint8_t* constant, const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
    int32_t width, int32_t height, Stores stores, bool joinRows) {
  const PixelMasks<Ops, kPixel> m = MakePixelMasks<Ops, kPixel>(constant);
  size_t n = static_cast<size_t>(width);
  if (joinRows) JoinRows<kPixel>(srcStep, dstStep, n, height);
  for (int32_t y = 0;;) {
    PixelRow<Ops, kPixel>(src, dst, n, m, stores);
    if (++y == height) break;
    src += srcStep;
    dst += dstStep;
  }
  FinishStores(stores);
}

}  // namespace
