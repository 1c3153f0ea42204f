#include "bench/native/per_byte.h"

#include <cstddef>

// In its own file so the benchmark's constant masks cannot be folded into it;
// the compiler may still vectorise it, as it would in a user's code.
void AndConstC3PerByte(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
                       int32_t dstStep, int32_t width, int32_t height) {
  const uint8_t c0 = constant[0], c1 = constant[1], c2 = constant[2];
  const size_t pixels = static_cast<size_t>(width);
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* s = src + static_cast<ptrdiff_t>(y) * srcStep;
    uint8_t* d = dst + static_cast<ptrdiff_t>(y) * dstStep;
    for (size_t i = 0; i < pixels; ++i) {
      d[3 * i] = static_cast<uint8_t>(s[3 * i] & c0);
      d[3 * i + 1] = static_cast<uint8_t>(s[3 * i + 1] & c1);
      d[3 * i + 2] = static_cast<uint8_t>(s[3 * i + 2] & c2);
    }
  }
}
