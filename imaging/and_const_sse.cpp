// The SSE2 and SSE3 forms: SSE2 instructions only, the SSE3 forms with LDDQU
// in place of MOVDQU for their unaligned loads. Ordinary stores.
#include "and_const.h"
#include "and_const_entry.h"

#define VX_VECTOR_TARGET __attribute__((target("sse2")))
#define VX_VEX ""
#include "and_const_vector_body.h"

namespace {
using Sse2 = Xmm<Movdqu>;
using Sse3 = Xmm<Lddqu>;
}  // namespace

namespace sse2 {

VX_VECTOR_TARGET void AndConstC3Kernel(const uint8_t* constant, const uint8_t* src, int32_t srcStep,
                                       uint8_t* dst, int32_t dstStep, int32_t width,
                                       int32_t height) {
  PixelRows<Sse2, 3>(constant, src, srcStep, dst, dstStep, width, height, Stores::kWide);
}

VX_VECTOR_TARGET void AndConstC4Kernel(const uint8_t* constant, const uint8_t* src, int32_t srcStep,
                                       uint8_t* dst, int32_t dstStep, int32_t width,
                                       int32_t height) {
  PixelRows<Sse2, 4>(constant, src, srcStep, dst, dstStep, width, height, Stores::kWide);
}

VX_VECTOR_TARGET void AndConstC1Kernel(uint8_t constant, const uint8_t* src, int32_t srcStep,
                                       uint8_t* dst, int32_t dstStep, int32_t width,
                                       int32_t height) {
  C1Rows<Sse2>(constant, src, srcStep, dst, dstStep, width, height, Stores::kWide);
}

}  // namespace sse2

namespace sse3 {

VX_VECTOR_TARGET void AndConstC3Kernel(const uint8_t* constant, const uint8_t* src, int32_t srcStep,
                                       uint8_t* dst, int32_t dstStep, int32_t width,
                                       int32_t height) {
  PixelRows<Sse3, 3>(constant, src, srcStep, dst, dstStep, width, height, Stores::kWide);
}

VX_VECTOR_TARGET void AndConstC1Kernel(uint8_t constant, const uint8_t* src, int32_t srcStep,
                                       uint8_t* dst, int32_t dstStep, int32_t width,
                                       int32_t height) {
  C1Rows<Sse3>(constant, src, srcStep, dst, dstStep, width, height, Stores::kWide);
}

}  // namespace sse3

Status AndConstC1Sse2(const uint8_t* src, int32_t srcStep, uint8_t constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
  return AndConstC1Entry<sse2::AndConstC1Kernel>(src, srcStep, constant, dst, dstStep, width,
                                                 height);
}

Status AndConstC3Sse2(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
  return AndConstC3Entry<sse2::AndConstC3Kernel, AndConstC1Sse2>(src, srcStep, constant, dst,
                                                                 dstStep, width, height);
}

Status AndConstC4Sse2(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
  return AndConstC4Entry<sse2::AndConstC4Kernel, AndConstC1Sse2>(src, srcStep, constant, dst,
                                                                 dstStep, width, height);
}

Status AndConstC1Sse3(const uint8_t* src, int32_t srcStep, uint8_t constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
  return AndConstC1Entry<sse3::AndConstC1Kernel>(src, srcStep, constant, dst, dstStep, width,
                                                 height);
}

Status AndConstC3Sse3(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
  return AndConstC3Entry<sse3::AndConstC3Kernel, AndConstC1Sse3>(src, srcStep, constant, dst,
                                                                 dstStep, width, height);
}
