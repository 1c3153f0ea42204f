// The SSE2 forms: SSE2 instructions only.
//
// The SSE2 forms past the first dispatch entries ("sized", "cached",
// "streamed") join rows with no gap between them, in both images, into one
// long row, and the sized and streamed ones store through non-temporal
// stores (streaming.h). Their three- and four-byte kernels are the SSE2
// form's of the first entries, which runs row by row with ordinary stores.
// That form's one-channel kernel, which the plug-in holds, stays a copy of
// its own, without the other stores.
#include "imaging/architecture.h"
#if VX_X86
#include "imaging/sse2/and_const_sse2.h"

#include "imaging/and_const.h"
#include "imaging/and_const_entry.h"

#define VX_VECTOR_TARGET __attribute__((target("sse2")))
#define VX_VEX ""
#include "imaging/x86/and_const_c1_kernel.h"
#include "imaging/x86/and_const_pixel_kernel.h"

namespace {

using Sse2 = Xmm<Movdqu>;

VX_VECTOR_TARGET __attribute__((noinline)) void Pixels3(const uint8_t* constant, const uint8_t* src,
                                                        int32_t srcStep, uint8_t* dst,
                                                        int32_t dstStep, int32_t width,
                                                        int32_t height, Stores stores,
                                                        bool joinRows) {
  PixelRows<Sse2, 3>(constant, src, srcStep, dst, dstStep, width, height, stores, joinRows);
}
VX_VECTOR_TARGET __attribute__((noinline)) void Pixels4(const uint8_t* constant, const uint8_t* src,
                                                        int32_t srcStep, uint8_t* dst,
                                                        int32_t dstStep, int32_t width,
                                                        int32_t height, Stores stores,
                                                        bool joinRows) {
  PixelRows<Sse2, 4>(constant, src, srcStep, dst, dstStep, width, height, stores, joinRows);
}
VX_VECTOR_TARGET __attribute__((noinline)) void Bytes1(uint8_t constant, const uint8_t* src,
                                                       int32_t srcStep, uint8_t* dst,
                                                       int32_t dstStep, int32_t width,
                                                       int32_t height, Stores stores,
                                                       bool joinRows) {
  C1Rows<Sse2>(constant, src, srcStep, dst, dstStep, width, height, stores, joinRows);
}

// The kernels of the entries: rows one by one or joined, and their stores.
void C3RowByRow(const uint8_t* constant, const uint8_t* src, int32_t srcStep, uint8_t* dst,
                int32_t dstStep, int32_t width, int32_t height) {
  Pixels3(constant, src, srcStep, dst, dstStep, width, height, Stores::kOrdinary, false);
}
void C3Joined(const uint8_t* constant, const uint8_t* src, int32_t srcStep, uint8_t* dst,
              int32_t dstStep, int32_t width, int32_t height, StoreChoice choice) {
  Pixels3(constant, src, srcStep, dst, dstStep, width, height, StoresFor(choice, width, 3, height),
          true);
}
void C4RowByRow(const uint8_t* constant, const uint8_t* src, int32_t srcStep, uint8_t* dst,
                int32_t dstStep, int32_t width, int32_t height) {
  Pixels4(constant, src, srcStep, dst, dstStep, width, height, Stores::kOrdinary, false);
}
template <StoreChoice kChoice>
void C4Joined(const uint8_t* constant, const uint8_t* src, int32_t srcStep, uint8_t* dst,
              int32_t dstStep, int32_t width, int32_t height) {
  Pixels4(constant, src, srcStep, dst, dstStep, width, height, StoresFor(kChoice, width, 4, height),
          true);
}
VX_VECTOR_TARGET void C1RowByRow(uint8_t constant, const uint8_t* src, int32_t srcStep,
                                 uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
  C1Rows<Sse2>(constant, src, srcStep, dst, dstStep, width, height, Stores::kOrdinary, false);
}
template <StoreChoice kChoice>
void C1Joined(uint8_t constant, const uint8_t* src, int32_t srcStep, uint8_t* dst, int32_t dstStep,
              int32_t width, int32_t height) {
  Bytes1(constant, src, srcStep, dst, dstStep, width, height, StoresFor(kChoice, width, 1, height),
         true);
}

VX_CHOICE_IN_REGISTER Status C3JoinedEntry(StoreChoice choice, const uint8_t* src, int32_t srcStep,
                                           const uint8_t* constant, uint8_t* dst, int32_t dstStep,
                                           int32_t width, int32_t height) {
  return CheckedC3<C3Joined, nullptr>(src, srcStep, constant, dst, dstStep, width, height, choice);
}

}  // namespace

Status AndConstC1Sse2(const uint8_t* src, int32_t srcStep, uint8_t constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
  return CheckedC1<C1RowByRow>(src, srcStep, constant, dst, dstStep, width, height);
}
Status AndConstC3Sse2(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
  return CheckedC3<C3RowByRow, AndConstC1Sse2>(src, srcStep, constant, dst, dstStep, width, height);
}
Status AndConstC4Sse2(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
  return CheckedC4<C4RowByRow, AndConstC1Sse2>(src, srcStep, constant, dst, dstStep, width, height);
}

Status AndConstC1Sse2Sized(const uint8_t* src, int32_t srcStep, uint8_t constant, uint8_t* dst,
                           int32_t dstStep, int32_t width, int32_t height) {
  return CheckedC1<C1Joined<StoreChoice::kBySize>>(src, srcStep, constant, dst, dstStep, width,
                                                   height);
}
Status AndConstC1Sse2Cached(const uint8_t* src, int32_t srcStep, uint8_t constant, uint8_t* dst,
                            int32_t dstStep, int32_t width, int32_t height) {
  return CheckedC1<C1Joined<StoreChoice::kCached>>(src, srcStep, constant, dst, dstStep, width,
                                                   height);
}
Status AndConstC1Sse2Streamed(const uint8_t* src, int32_t srcStep, uint8_t constant, uint8_t* dst,
                              int32_t dstStep, int32_t width, int32_t height) {
  return CheckedC1<C1Joined<StoreChoice::kStreamed>>(src, srcStep, constant, dst, dstStep, width,
                                                     height);
}

Status AndConstC3Sse2Sized(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                           uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
  return C3JoinedEntry(StoreChoice::kBySize, src, srcStep, constant, dst, dstStep, width, height);
}
Status AndConstC3Sse2Cached(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                            uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
  return C3JoinedEntry(StoreChoice::kCached, src, srcStep, constant, dst, dstStep, width, height);
}
Status AndConstC3Sse2Streamed(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                              uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
  return C3JoinedEntry(StoreChoice::kStreamed, src, srcStep, constant, dst, dstStep, width, height);
}

Status AndConstC4Sse2Sized(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                           uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
  return CheckedC4<C4Joined<StoreChoice::kBySize>, AndConstC1Sse2Sized>(src, srcStep, constant, dst,
                                                                        dstStep, width, height);
}
Status AndConstC4Sse2Cached(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                            uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
  return CheckedC4<C4Joined<StoreChoice::kCached>, AndConstC1Sse2Cached>(
      src, srcStep, constant, dst, dstStep, width, height);
}
Status AndConstC4Sse2Streamed(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                              uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
  return CheckedC4<C4Joined<StoreChoice::kStreamed>, AndConstC1Sse2Streamed>(
      src, srcStep, constant, dst, dstStep, width, height);
}
#endif
