#include "and_const.h"
#include "and_const_dispatch.h"

int32_t VariantIndex;  // zero-initialised: the portable form until attach chooses

const AndConstC3Form AndConstC3Variants[8] = {
    AndConstC3Portable, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
};

Status AndConstC3(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                  uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
  return AndConstC3Variants[VariantIndex](src, srcStep, constant, dst, dstStep, width, height);
}
