// The NEON forms: 16-byte Advanced SIMD vectors, which every AArch64
// processor has. One kernel for one-, three- and four-byte pixels: a vector
// that starts at byte k of a row takes the constant's pattern from channel
// k mod (bytes a pixel) on, so the pixels need no splitting into channels
// (LD3/ST3) for an AND. Unaligned loads and stores throughout; after a first
// vector the rest of the row is stored from the destination's next 16-byte
// boundary, and a last vector ends at the row's last byte, over bytes already
// written with the same values: nothing outside the row is read or written.
// Rows with no gap between them, in both images, are done as one long row.
#include "imaging/architecture.h"
#if VX_AARCH64
#include "imaging/neon/and_const_neon.h"

#include <arm_neon.h>

#include <cstddef>
#include <cstdint>

#include "imaging/and_const.h"
#include "imaging/and_const_entry.h"
#include "imaging/join_rows.h"

namespace {

// Vector j holds the constant's bytes from channel j on: the mask of a
// vector that starts at a byte of channel j. `pattern` is the same bytes
// one by one, for rows shorter than a vector.
template <size_t kPixel>
struct Masks {
  uint8x16_t from[kPixel];
  uint8_t pattern[16 + kPixel];
};

template <size_t kPixel>
Masks<kPixel> MakeMasks(const uint8_t* constant) {
  Masks<kPixel> m;
  for (size_t i = 0; i < sizeof m.pattern; ++i) m.pattern[i] = constant[i % kPixel];
  for (size_t j = 0; j < kPixel; ++j) m.from[j] = vld1q_u8(m.pattern + j);
  return m;
}

// One vector at byte k of the row.
template <size_t kPixel>
inline void Vector(const uint8_t* s, uint8_t* d, size_t k, const Masks<kPixel>& m) {
  vst1q_u8(d + k, vandq_u8(vld1q_u8(s + k), m.from[k % kPixel]));
}

// A row of n bytes, n a multiple of kPixel.
template <size_t kPixel>
inline void Row(const uint8_t* s, uint8_t* d, size_t n, const Masks<kPixel>& m) {
  if (n < 16) {
    for (size_t i = 0; i < n; ++i) d[i] = static_cast<uint8_t>(s[i] & m.pattern[i]);
    return;
  }
  Vector<kPixel>(s, d, 0, m);
  size_t k = 16 - reinterpret_cast<uintptr_t>(d) % 16;
  // Whole passes of 48 bytes (three-byte pixels: the pattern's period with
  // 16-byte vectors) or 64; every load of a pass before its stores, so that
  // in place nothing is stored over a byte still to be read.
  constexpr size_t kVectors = kPixel == 3 ? 3 : 4;
  constexpr size_t kPass = 16 * kVectors;
  if (n - k >= kPass) {
    const size_t phase = k % kPixel;
    const uint8x16_t m0 = m.from[phase];
    const uint8x16_t m1 = m.from[(phase + 16) % kPixel];
    const uint8x16_t m2 = m.from[(phase + 32) % kPixel];
    do {
      const uint8x16_t a = vld1q_u8(s + k);
      const uint8x16_t b = vld1q_u8(s + k + 16);
      const uint8x16_t c = vld1q_u8(s + k + 32);
      if constexpr (kVectors == 3) {
        vst1q_u8(d + k, vandq_u8(a, m0));
        vst1q_u8(d + k + 16, vandq_u8(b, m1));
        vst1q_u8(d + k + 32, vandq_u8(c, m2));
      } else {
        const uint8x16_t e = vld1q_u8(s + k + 48);
        vst1q_u8(d + k, vandq_u8(a, m0));
        vst1q_u8(d + k + 16, vandq_u8(b, m0));
        vst1q_u8(d + k + 32, vandq_u8(c, m0));
        vst1q_u8(d + k + 48, vandq_u8(e, m0));
      }
      k += kPass;
    } while (n - k >= kPass);
  }
  for (; n - k >= 16; k += 16) Vector<kPixel>(s, d, k, m);
  if (k < n) Vector<kPixel>(s, d, n - 16, m);
}

template <size_t kPixel>
void Rows(const uint8_t* constant, const uint8_t* src, int32_t srcStep, uint8_t* dst,
          int32_t dstStep, int32_t width, int32_t height) {
  const Masks<kPixel> m = MakeMasks<kPixel>(constant);
  size_t n = static_cast<size_t>(width);
  JoinRows<kPixel>(srcStep, dstStep, n, height);
  for (int32_t y = 0;;) {
    Row<kPixel>(src, dst, n * kPixel, m);
    // No step past the last row: the address after it may lie outside the image.
    if (++y == height) break;
    src += srcStep;
    dst += dstStep;
  }
}

void C1Kernel(uint8_t constant, const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
              int32_t width, int32_t height) {
  Rows<1>(&constant, src, srcStep, dst, dstStep, width, height);
}

}  // namespace

Status AndConstC1Neon(const uint8_t* src, int32_t srcStep, uint8_t constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
  return CheckedC1<C1Kernel>(src, srcStep, constant, dst, dstStep, width, height);
}

// The three-byte kernel takes equal constant bytes itself.
Status AndConstC3Neon(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
  return CheckedC3<Rows<3>, nullptr>(src, srcStep, constant, dst, dstStep, width, height);
}

Status AndConstC4Neon(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
  return CheckedC4<Rows<4>, AndConstC1Neon>(src, srcStep, constant, dst, dstStep, width, height);
}
#endif
