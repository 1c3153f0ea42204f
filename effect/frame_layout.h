// How a frame's row step and a channel's mask come out of the host's words.
#pragma once

#include <cstdint>

// Bytes per pixel times width, rounded up to a multiple of 4. The product is
// formed as the host's signed 32-bit value, so garbage from the host wraps
// instead of being undefined; a step too short for the row is then refused.
inline int32_t RowStep(int32_t bytesPerPixel, int32_t width) {
  const int32_t p =
      static_cast<int32_t>(static_cast<uint32_t>(bytesPerPixel) * static_cast<uint32_t>(width));
  if (p % 4 == 0) return p;
  return static_cast<int32_t>(static_cast<uint32_t>(p / 4) * 4u + 4u);
}

// Every row is written 3 x width bytes wide whatever bytesPerPixel says; a
// shorter step would run each row into the next and the last past the frame.
inline bool StepHoldsRow(int32_t step, int32_t width) {
  return static_cast<int64_t>(step) >= 3 * static_cast<int64_t>(width);
}

// 0xFF on the kept channel's byte (byte 2 - channel of a BGR pixel), 0 elsewhere.
inline void ChannelMask(int32_t channel, uint8_t mask[3]) {
  mask[0] = mask[1] = mask[2] = 0;
  mask[2 - channel] = 0xFF;
}
