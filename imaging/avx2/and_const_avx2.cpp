// The AVX2 forms: 32-byte vectors, with 16-byte (VEX-encoded) vectors for
// the alignment steps and what is left of a row, unaligned loads throughout.
// The three-byte kernel takes equal constant bytes itself; the four-byte
// forms hand them to the one-channel forms.
// Rows with no gap between them, in both images, are done as one long row.
// Each comes with ordinary stores ("cached"), with non-temporal stores in its
// main loop ("streamed"), and as an entry that picks one of the two by the
// image's size (streaming.h).
#include "imaging/architecture.h"
#if VX_X86
#include <immintrin.h>

#include "imaging/and_const.h"
#include "imaging/and_const_entry.h"
#include "imaging/x86/streaming.h"

#define VX_VECTOR_TARGET __attribute__((target("avx2")))
#define VX_VEX "v"
#include "imaging/x86/and_const_c1_kernel.h"
#include "imaging/x86/and_const_pixel_kernel.h"

namespace {

template <bool kStream = false>
struct Ymm {
  using Vec = __m256i;
  using Narrow = Xmm<Movdqu>;
  using Streaming = Ymm<true>;
  static constexpr size_t kBytes = 32;
  // A VEX load costs the same aligned or not where the address is aligned:
  // one copy of the loops, no aligned load.
  static constexpr bool kAlignedLoads = false;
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

// One kernel per layout; the kinds of store differ in the main loop only.
VX_VECTOR_TARGET __attribute__((noinline)) void Pixels3(const uint8_t* constant, const uint8_t* src,
                                                        int32_t srcStep, uint8_t* dst,
                                                        int32_t dstStep, int32_t width,
                                                        int32_t height, Stores stores) {
  PixelRows<Ymm<>, 3>(constant, src, srcStep, dst, dstStep, width, height, stores, true);
}
VX_VECTOR_TARGET __attribute__((noinline)) void Pixels4(const uint8_t* constant, const uint8_t* src,
                                                        int32_t srcStep, uint8_t* dst,
                                                        int32_t dstStep, int32_t width,
                                                        int32_t height, Stores stores) {
  PixelRows<Ymm<>, 4>(constant, src, srcStep, dst, dstStep, width, height, stores, true);
}
VX_VECTOR_TARGET __attribute__((noinline)) void Bytes1(uint8_t constant, const uint8_t* src,
                                                       int32_t srcStep, uint8_t* dst,
                                                       int32_t dstStep, int32_t width,
                                                       int32_t height, Stores stores) {
  C1Rows<Ymm<>>(constant, src, srcStep, dst, dstStep, width, height, stores, true);
}

// See streaming.h.
inline Stores StoresFor(int32_t width, uint32_t bytesPerPixel, int32_t height) {
  const uint64_t bytes =
      static_cast<uint64_t>(width) * bytesPerPixel * static_cast<uint64_t>(height);
  return StreamsImage(bytes) ? Stores::kStreaming : Stores::kWide;
}

}  // namespace

namespace avx2 {

void AndConstC3Kernel(const uint8_t* constant, const uint8_t* src, int32_t srcStep, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height, StoreChoice choice) {
  const Stores stores = choice == StoreChoice::kCached     ? Stores::kWide
                        : choice == StoreChoice::kStreamed ? Stores::kStreaming
                                                           : StoresFor(width, 3, height);
  Pixels3(constant, src, srcStep, dst, dstStep, width, height, stores);
}
VX_CHOICE_IN_REGISTER Status AndConstC3ChoiceEntry(StoreChoice choice, const uint8_t* src,
                                                   int32_t srcStep, const uint8_t* constant,
                                                   uint8_t* dst, int32_t dstStep, int32_t width,
                                                   int32_t height) {
  return AndConstC3Entry<AndConstC3Kernel, nullptr>(src, srcStep, constant, dst, dstStep, width,
                                                    height, choice);
}
void AndConstC4Kernel(const uint8_t* constant, const uint8_t* src, int32_t srcStep, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
  Pixels4(constant, src, srcStep, dst, dstStep, width, height, Stores::kWide);
}
void AndConstC4StreamingKernel(const uint8_t* constant, const uint8_t* src, int32_t srcStep,
                               uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
  Pixels4(constant, src, srcStep, dst, dstStep, width, height, Stores::kStreaming);
}
void AndConstC1Kernel(uint8_t constant, const uint8_t* src, int32_t srcStep, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
  Bytes1(constant, src, srcStep, dst, dstStep, width, height, Stores::kWide);
}
void AndConstC1StreamingKernel(uint8_t constant, const uint8_t* src, int32_t srcStep, uint8_t* dst,
                               int32_t dstStep, int32_t width, int32_t height) {
  Bytes1(constant, src, srcStep, dst, dstStep, width, height, Stores::kStreaming);
}

// The image's size picks the stores.
void AndConstC4BySizeKernel(const uint8_t* constant, const uint8_t* src, int32_t srcStep,
                            uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
  Pixels4(constant, src, srcStep, dst, dstStep, width, height, StoresFor(width, 4, height));
}
void AndConstC1BySizeKernel(uint8_t constant, const uint8_t* src, int32_t srcStep, uint8_t* dst,
                            int32_t dstStep, int32_t width, int32_t height) {
  Bytes1(constant, src, srcStep, dst, dstStep, width, height, StoresFor(width, 1, height));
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
  return AndConstC1Entry<avx2::AndConstC1BySizeKernel>(src, srcStep, constant, dst, dstStep, width,
                                                       height);
}

Status AndConstC3Avx2Cached(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                            uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
  return avx2::AndConstC3ChoiceEntry(StoreChoice::kCached, src, srcStep, constant, dst, dstStep,
                                     width, height);
}
Status AndConstC3Avx2Streamed(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                              uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
  return avx2::AndConstC3ChoiceEntry(StoreChoice::kStreamed, src, srcStep, constant, dst, dstStep,
                                     width, height);
}
Status AndConstC3Avx2(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
  return avx2::AndConstC3ChoiceEntry(StoreChoice::kBySize, src, srcStep, constant, dst, dstStep,
                                     width, height);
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
  return AndConstC4Entry<avx2::AndConstC4BySizeKernel, AndConstC1Avx2>(src, srcStep, constant, dst,
                                                                       dstStep, width, height);
}
#endif
