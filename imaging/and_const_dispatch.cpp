#include "and_const_dispatch.h"

#include "and_const.h"
#include "cpu_probes.h"

int32_t VariantIndex;  // zero-initialised: the portable form until attach chooses

const AndConstC3Form AndConstC3Variants[8] = {
    AndConstC3Portable, AndConstC3Sse2, AndConstC3Sse3, AndConstC3Sse3,
    AndConstC3Sse3,     AndConstC3Sse3, AndConstC3Sse3, nullptr,
};

Status AndConstC3(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                  uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
  return AndConstC3Variants[VariantIndex](src, srcStep, constant, dst, dstStep, width, height);
}

int32_t VariantFor(bool hasSse2, bool hasSse3) {
  if (!hasSse2) return 0;
  return hasSse3 ? 2 : 1;
}

void SelectVariant() {
  // The feature probes run CPUID unguarded; a processor without it keeps
  // the portable form.
  if (CpuidSupported() == 0) {
    VariantIndex = 0;
    return;
  }
  VariantIndex = VariantFor(HasSse2() != 0, HasSse3() != 0);
}
