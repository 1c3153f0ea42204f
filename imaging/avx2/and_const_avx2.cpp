// The AVX2 forms: 32-byte vectors, with 16-byte (VEX-encoded) vectors for
// the alignment steps and what is left of a row, unaligned loads throughout.
// Rows with no gap between them, in both images, are done as one long row.
// The entries come in threes by their stores (StoreChoice), as the joined
// SSE2 forms' do.
#include "imaging/architecture.h"
#if VX_X86
#include <immintrin.h>

#include "imaging/avx2/and_const_avx2.h"

#include "imaging/and_const.h"
#include "imaging/and_const_entry.h"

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

// The kernels of the entries and their stores.
void C3Joined(const uint8_t* constant, const uint8_t* src, int32_t srcStep, uint8_t* dst,
              int32_t dstStep, int32_t width, int32_t height, StoreChoice choice) {
  Pixels3(constant, src, srcStep, dst, dstStep, width, height, StoresFor(choice, width, 3, height));
}
template <StoreChoice kChoice>
void C4Joined(const uint8_t* constant, const uint8_t* src, int32_t srcStep, uint8_t* dst,
              int32_t dstStep, int32_t width, int32_t height) {
  Pixels4(constant, src, srcStep, dst, dstStep, width, height,
          StoresFor(kChoice, width, 4, height));
}
template <StoreChoice kChoice>
void C1Joined(uint8_t constant, const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
              int32_t width, int32_t height) {
  Bytes1(constant, src, srcStep, dst, dstStep, width, height, StoresFor(kChoice, width, 1, height));
}

// The three-byte kernel takes equal constant bytes itself.
VX_CHOICE_IN_REGISTER Status C3JoinedEntry(StoreChoice choice, const uint8_t* src, int32_t srcStep,
                                           const uint8_t* constant, uint8_t* dst, int32_t dstStep,
                                           int32_t width, int32_t height) {
  return CheckedC3<C3Joined, nullptr>(src, srcStep, constant, dst, dstStep, width, height, choice);
}

}  // namespace

Status AndConstC1Avx2(const uint8_t* src, int32_t srcStep, uint8_t constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
  return CheckedC1<C1Joined<StoreChoice::kBySize>>(src, srcStep, constant, dst, dstStep, width,
                                                   height);
}
Status AndConstC3Avx2(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
  return C3JoinedEntry(StoreChoice::kBySize, src, srcStep, constant, dst, dstStep, width, height);
}
Status AndConstC4Avx2(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
  return CheckedC4<C4Joined<StoreChoice::kBySize>, AndConstC1Avx2>(src, srcStep, constant, dst,
                                                                   dstStep, width, height);
}

Status AndConstC1Avx2Cached(const uint8_t* src, int32_t srcStep, uint8_t constant, uint8_t* dst,
                            int32_t dstStep, int32_t width, int32_t height) {
  return CheckedC1<C1Joined<StoreChoice::kCached>>(src, srcStep, constant, dst, dstStep, width,
                                                   height);
}
Status AndConstC3Avx2Cached(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                            uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
  return C3JoinedEntry(StoreChoice::kCached, src, srcStep, constant, dst, dstStep, width, height);
}
Status AndConstC4Avx2Cached(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                            uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
  return CheckedC4<C4Joined<StoreChoice::kCached>, AndConstC1Avx2Cached>(
      src, srcStep, constant, dst, dstStep, width, height);
}

Status AndConstC1Avx2Streamed(const uint8_t* src, int32_t srcStep, uint8_t constant, uint8_t* dst,
                              int32_t dstStep, int32_t width, int32_t height) {
  return CheckedC1<C1Joined<StoreChoice::kStreamed>>(src, srcStep, constant, dst, dstStep, width,
                                                     height);
}
Status AndConstC3Avx2Streamed(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                              uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
  return C3JoinedEntry(StoreChoice::kStreamed, src, srcStep, constant, dst, dstStep, width, height);
}
Status AndConstC4Avx2Streamed(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                              uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
  return CheckedC4<C4Joined<StoreChoice::kStreamed>, AndConstC1Avx2Streamed>(
      src, srcStep, constant, dst, dstStep, width, height);
}
#endif
