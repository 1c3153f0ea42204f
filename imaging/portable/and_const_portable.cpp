#include "imaging/and_const.h"
#include "imaging/and_const_entry.h"

namespace {

void PortableC1Kernel(uint8_t constant, const uint8_t* src, int32_t srcStep, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
  for (int32_t y = 0;;) {
    for (int32_t i = 0; i < width; ++i) dst[i] = static_cast<uint8_t>(src[i] & constant);
    if (++y == height) break;  // no step past the last row: it may leave the buffer
    src += srcStep;
    dst += dstStep;
  }
}

void PortableC3Kernel(const uint8_t* constant, const uint8_t* src, int32_t srcStep, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
  const uint8_t c0 = constant[0], c1 = constant[1], c2 = constant[2];
  for (int32_t y = 0;;) {
    const uint8_t* s = src;
    uint8_t* d = dst;
    for (int32_t i = 0; i < width; ++i, s += 3, d += 3) {
      d[0] = static_cast<uint8_t>(s[0] & c0);
      d[1] = static_cast<uint8_t>(s[1] & c1);
      d[2] = static_cast<uint8_t>(s[2] & c2);
    }
    if (++y == height) break;
    src += srcStep;
    dst += dstStep;
  }
}

void PortableC4Kernel(const uint8_t* constant, const uint8_t* src, int32_t srcStep, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height) {
  const uint8_t c0 = constant[0], c1 = constant[1], c2 = constant[2], c3 = constant[3];
  for (int32_t y = 0;;) {
    const uint8_t* s = src;
    uint8_t* d = dst;
    for (int32_t i = 0; i < width; ++i, s += 4, d += 4) {
      d[0] = static_cast<uint8_t>(s[0] & c0);
      d[1] = static_cast<uint8_t>(s[1] & c1);
      d[2] = static_cast<uint8_t>(s[2] & c2);
      d[3] = static_cast<uint8_t>(s[3] & c3);
    }
    if (++y == height) break;
    src += srcStep;
    dst += dstStep;
  }
}

}  // namespace

Status AndConstC1Portable(const uint8_t* src, int32_t srcStep, uint8_t constant, uint8_t* dst,
                          int32_t dstStep, int32_t width, int32_t height) {
  return CheckedC1<PortableC1Kernel>(src, srcStep, constant, dst, dstStep, width, height);
}

Status AndConstC3Portable(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                          uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
  return CheckedC3<PortableC3Kernel, AndConstC1Portable>(src, srcStep, constant, dst, dstStep,
                                                         width, height);
}

Status AndConstC4Portable(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                          uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
  return CheckedC4<PortableC4Kernel, AndConstC1Portable>(src, srcStep, constant, dst, dstStep,
                                                         width, height);
}
