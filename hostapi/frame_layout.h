// Frame geometry as the host and the effect both see it: the row step, the
// rows it must hold, a channel's mask and the frame record itself.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

// Bytes per pixel times width, rounded up to a multiple of 4. At int32_t,
// the effect's type, the product is formed as the host's signed 32-bit
// value, so garbage from the host wraps instead of being undefined; a step
// too short for the row is then refused. Hosts that size buffers take it at
// 64 bits, where no 32-bit width or pixel size wraps.
template <typename Int>
inline Int RowStep(Int bytesPerPixel, Int width) {
  using Unsigned = std::make_unsigned_t<Int>;
  const Int p =
      static_cast<Int>(static_cast<Unsigned>(bytesPerPixel) * static_cast<Unsigned>(width));
  if (p % 4 == 0) return p;
  return static_cast<Int>(static_cast<Unsigned>(p / 4) * 4u + 4u);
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

// Bytes of `height` rows of `step` bytes, as a host allocates a frame.
inline size_t FrameBytes(int32_t step, int32_t height) {
  return static_cast<size_t>(step) * static_cast<size_t>(height);
}

// The records hold 32-bit addresses: only 32-bit code has them (the
// geometry above is also built natively).
#if UINTPTR_MAX == 0xFFFFFFFFu
#include "hostapi/host_records.h"

// The record a host hands to Process for `height` rows at `data`; the
// host's own words stay zero.
inline FrameDescriptor DescribeFrame(uint8_t* data, int32_t width, int32_t height,
                                     int32_t bytesPerPixel = 3) {
  FrameDescriptor record{};
  record.data = data;
  record.width = width;
  record.height = height;
  record.bytesPerPixel = bytesPerPixel;
  return record;
}
#endif
