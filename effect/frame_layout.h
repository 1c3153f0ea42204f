// How a frame's row step and a channel's mask come out of the host's words.
#pragma once

#include <cstdint>

// Bytes per pixel times width, rounded up to a multiple of 4. The product is
// formed as the host's signed 32-bit value; wrapping keeps garbage from the
// host defined, and what comes out is then refused by the primitive's checks.
inline int32_t RowStep(int32_t bytesPerPixel, int32_t width) {
  const int32_t p =
      static_cast<int32_t>(static_cast<uint32_t>(bytesPerPixel) * static_cast<uint32_t>(width));
  if (p % 4 == 0) return p;
  return static_cast<int32_t>(static_cast<uint32_t>(p / 4) * 4u + 4u);
}

// 0xFF on the kept channel's byte (byte 2 - channel of a BGR pixel), 0 elsewhere.
inline void ChannelMask(int32_t channel, uint8_t mask[3]) {
  mask[0] = mask[1] = mask[2] = 0;
  mask[2 - channel] = 0xFF;
}
