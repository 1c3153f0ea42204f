// The AVX2 forms: 32-byte vectors, with 16-byte (VEX-encoded) vectors for
// the alignment steps and what is left of a row. Each comes with ordinary
// stores ("cached"), with non-temporal stores ("streamed"), and as an entry
// that picks one of the two by the image's size.
#include <immintrin.h>

#include "and_const.h"
#include "and_const_entry.h"

#define VX_VECTOR_TARGET __attribute__((target("avx2")))
#define VX_VEX "v"
#include "and_const_vector_body.h"

namespace {

template <bool kStream>
struct Ymm {
  using Vec = __m256i;
  using Narrow = Xmm<Movdqu, kStream>;
  static constexpr size_t kBytes = 32;
  static constexpr bool kStreamed = kStream;
  VX_VECTOR_TARGET static Vec LoadAligned(const uint8_t* p) {
    Vec v;
    __asm__("vmovdqa %1, %0" : "=x"(v) : "m"(*reinterpret_cast<const Vec*>(p)));
    return v;
  }
  VX_VECTOR_TARGET static Vec LoadUnaligned(const uint8_t* p) {
    return _mm256_loadu_si256(reinterpret_cast<const Vec*>(p));
  }
  VX_VECTOR_TARGET static void Store(uint8_t* p, Vec v) {
    if constexpr (kStream) {
      _mm256_stream_si256(reinterpret_cast<Vec*>(p), v);
    } else {
      __asm__("vmovdqa %1, %0" : "=m"(*reinterpret_cast<Vec*>(p)) : "x"(v));
    }
  }
  VX_VECTOR_TARGET static Vec And(Vec a, Vec b) { return _mm256_and_si256(a, b); }
  VX_VECTOR_TARGET static Vec Splat32(uint32_t w) {
    return _mm256_set1_epi32(static_cast<int32_t>(w));
  }
  VX_VECTOR_TARGET static Vec Join(__m128i low, __m128i high) {
    return _mm256_inserti128_si256(_mm256_castsi128_si256(low), high, 1);
  }
};

using Cached = Ymm<false>;
using Streamed = Ymm<true>;

}  // namespace

namespace avx2 {

VX_VECTOR_TARGET void AndConstC3Kernel(const uint8_t* constant, const uint8_t* src, int32_t srcStep,
                                       uint8_t* dst, int32_t dstStep, int32_t width,
                                       int32_t height) {
  PixelRows<Cached, 3>(constant, src, srcStep, dst, dstStep, width, height);
}
VX_VECTOR_TARGET void AndConstC3StreamingKernel(const uint8_t* constant, const uint8_t* src,
                                                int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                                int32_t width, int32_t height) {
  PixelRows<Streamed, 3>(constant, src, srcStep, dst, dstStep, width, height);
}
VX_VECTOR_TARGET void AndConstC4Kernel(const uint8_t* constant, const uint8_t* src, int32_t srcStep,
                                       uint8_t* dst, int32_t dstStep, int32_t width,
                                       int32_t height) {
  PixelRows<Cached, 4>(constant, src, srcStep, dst, dstStep, width, height);
}
VX_VECTOR_TARGET void AndConstC4StreamingKernel(const uint8_t* constant, const uint8_t* src,
                                                int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                                int32_t width, int32_t height) {
  PixelRows<Streamed, 4>(constant, src, srcStep, dst, dstStep, width, height);
}
VX_VECTOR_TARGET void AndConstC1Kernel(uint8_t constant, const uint8_t* src, int32_t srcStep,
                                       uint8_t* dst, int32_t dstStep, int32_t width,
                                       int32_t height) {
  C1Rows<Cached>(constant, src, srcStep, dst, dstStep, width, height);
}
VX_VECTOR_TARGET void AndConstC1StreamingKernel(uint8_t constant, const uint8_t* src,
                                                int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                                int32_t width, int32_t height) {
  C1Rows<Streamed>(constant, src, srcStep, dst, dstStep, width, height);
}

}  // namespace avx2

Status AndConstC1Avx2Cached(const uint8_t* src, int32_t srcStep, uint8_t constant, uint8_t* dst,
                            int32_t dstStep, int32_t width, int32_t height) {
  return AndConstC1Entry<avx2::AndConstC1Kernel>(src, srcStep, constant, dst, dstStep, width,
                                                 height);
}
Status AndConstC1Avx2Streamed(const uint8_t* src, int32_t srcStep, uint8_t constant, uint8_t* dst,
                              int32_t dstStep, int32_t width, int32_t height) {
  return AndConstC1Entry<avx2::AndConstC1StreamingKernel>(src, srcStep, constant, dst, dstStep,
                                                          width, height);
}
Status AndConstC1Avx2(const uint8_t* src, int32_t srcStep, uint8_t constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
  return AndConstC1BySize<AndConstC1Avx2Cached, AndConstC1Avx2Streamed>(src, srcStep, constant, dst,
                                                                        dstStep, width, height);
}

Status AndConstC3Avx2Cached(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                            uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
  return AndConstC3Entry<avx2::AndConstC3Kernel, AndConstC1Avx2Cached>(src, srcStep, constant, dst,
                                                                       dstStep, width, height);
}
Status AndConstC3Avx2Streamed(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                              uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
  return AndConstC3Entry<avx2::AndConstC3StreamingKernel, AndConstC1Avx2Streamed>(
      src, srcStep, constant, dst, dstStep, width, height);
}
Status AndConstC3Avx2(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
  return AndConstPixelsBySize<AndConstC3Avx2Cached, AndConstC3Avx2Streamed, 3>(
      src, srcStep, constant, dst, dstStep, width, height);
}

Status AndConstC4Avx2Cached(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                            uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
  return AndConstC4Entry<avx2::AndConstC4Kernel, AndConstC1Avx2Cached>(src, srcStep, constant, dst,
                                                                       dstStep, width, height);
}
Status AndConstC4Avx2Streamed(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                              uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
  return AndConstC4Entry<avx2::AndConstC4StreamingKernel, AndConstC1Avx2Streamed>(
      src, srcStep, constant, dst, dstStep, width, height);
}
Status AndConstC4Avx2(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
  return AndConstPixelsBySize<AndConstC4Avx2Cached, AndConstC4Avx2Streamed, 4>(
      src, srcStep, constant, dst, dstStep, width, height);
}
