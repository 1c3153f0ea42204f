// One frei0r instance: the frame it was made for and the channel it keeps.
#pragma once

#include <cstdint>

#include "imaging/and_const.h"

namespace vexelchroma {

// Largest frame, in pixels, the plug-in takes. The packed frame goes to the
// four-byte primitive as one row of width x height pixels, and the widest
// row it takes is kMaxWidthC4 (2^31 - 1 bytes).
constexpr uint64_t kMaxPixels = kMaxWidthC4;

struct Instance {
  int32_t pixels;   // width x height
  int32_t channel;  // 0 red, 1 green, 2 blue
};

// Pixels in a frame of this size, or 0 when the plug-in refuses the size:
// a width or height of 0, or more than kMaxPixels pixels.
int32_t FramePixels(unsigned int width, unsigned int height);

// The parameter's value as hosts see it: 0 red, 0.5 green, 1 blue. Any other
// value goes to the nearest of the three, a value halfway between two to the
// higher one (0.25 green, 0.75 blue); NaN goes to red.
int32_t ChannelOfValue(double value);
double ValueOfChannel(int32_t channel);

// The 4-byte AND mask that keeps one channel and alpha of an RGBA pixel.
const uint8_t* MaskOfChannel(int32_t channel);

}  // namespace vexelchroma
