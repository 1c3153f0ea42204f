// The SSE3 forms: the SSE2 forms with LDDQU for the unaligned loads.
#include <pmmintrin.h>

#include "and_const.h"
#include "and_const_entry.h"

#define VX_VECTOR_TARGET __attribute__((target("sse3")))

namespace {
VX_VECTOR_TARGET inline __m128i LoadUnaligned(const uint8_t* p) {
  return _mm_lddqu_si128(reinterpret_cast<const __m128i*>(p));
}
}  // namespace

#include "and_const_vector_body.h"

namespace sse3 {

VX_VECTOR_TARGET void AndConstC3Kernel(const uint8_t* constant, const uint8_t* src,
                                       int32_t srcStep, uint8_t* dst, int32_t dstStep,
                                       int32_t width, int32_t height) {
  C3Rows(constant, src, srcStep, dst, dstStep, width, height);
}

VX_VECTOR_TARGET void AndConstC1Kernel(uint8_t constant, const uint8_t* src, int32_t srcStep,
                                       uint8_t* dst, int32_t dstStep, int32_t width,
                                       int32_t height) {
  C1Rows(constant, src, srcStep, dst, dstStep, width, height);
}

}  // namespace sse3

Status AndConstC1Sse3(const uint8_t* src, int32_t srcStep, uint8_t constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
  return AndConstC1Entry<sse3::AndConstC1Kernel>(src, srcStep, constant, dst, dstStep, width,
                                                height);
}

Status AndConstC3Sse3(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                      uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
  return AndConstC3Entry<sse3::AndConstC3Kernel, AndConstC1Sse3>(src, srcStep, constant, dst,
                                                              dstStep, width, height);
}
