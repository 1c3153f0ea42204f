// The SSE3 forms: the SSE2 form of the first dispatch entry with LDDQU in
// place of MOVDQU for its unaligned loads, its one SSE3 instruction.
#include "imaging/architecture.h"
#if VX_X86
#include "imaging/sse3/and_const_sse3.h"

#include "imaging/and_const.h"
#include "imaging/and_const_entry.h"

#define VX_VECTOR_TARGET __attribute__((target("sse2")))
#define VX_VEX ""
#include "imaging/x86/and_const_c1_kernel.h"
#include "imaging/x86/and_const_pixel_kernel.h"

namespace {

using Sse3 = Xmm<Lddqu>;

VX_VECTOR_TARGET void Sse3C3Kernel(const uint8_t* constant, const uint8_t* src, int32_t srcStep,
                                   uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
  PixelRows<Sse3, 3>(constant, src, srcStep, dst, dstStep, width, height, Stores::kOrdinary, false);
}
VX_VECTOR_TARGET void Sse3C1Kernel(uint8_t constant, const uint8_t* src, int32_t srcStep,
                                   uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
  C1Rows<Sse3>(constant, src, srcStep, dst, dstStep, width, height, Stores::kOrdinary, false);
}

}  // namespace

Status AndConstC1Sse3(const uint8_t* src, int32_t srcStep, uint8_t constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
  return CheckedC1<Sse3C1Kernel>(src, srcStep, constant, dst, dstStep, width, height);
}
Status AndConstC3Sse3(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
  return CheckedC3<Sse3C3Kernel, AndConstC1Sse3>(src, srcStep, constant, dst, dstStep, width,
                                                 height);
}
#endif
