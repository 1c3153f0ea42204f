#include "frei0r/instance.h"

namespace vexelchroma {

int32_t FramePixels(unsigned int width, unsigned int height) {
  // Both factors are below 2^32, so the product cannot wrap in 64 bits.
  const uint64_t pixels = static_cast<uint64_t>(width) * height;
  if (pixels == 0 || pixels > kMaxPixels) return 0;
  return static_cast<int32_t>(pixels);
}

int32_t ChannelOfValue(double value) {
  // Written so that NaN fails the first test.
  if (!(value >= 0.25)) return 0;
  if (value < 0.75) return 1;
  return 2;
}

double ValueOfChannel(int32_t channel) { return channel * 0.5; }

const uint8_t* MaskOfChannel(int32_t channel) {
  // RGBA8888: bytes R, G, B, A of every pixel in memory.
  static const uint8_t kMasks[3][4] = {
      {0xFF, 0x00, 0x00, 0xFF},
      {0x00, 0xFF, 0x00, 0xFF},
      {0x00, 0x00, 0xFF, 0xFF},
  };
  return kMasks[channel];
}

}  // namespace vexelchroma
