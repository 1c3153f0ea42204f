// The frame layout Process works out: the row step and the channel's mask.
#include <gtest/gtest.h>

#include <cstring>

#include "hostapi/frame_layout.h"

namespace {

TEST(FrameLayout, RowStepRoundsTheProductUpToFour) {
  const struct {
    int32_t bytesPerPixel, width, step;
  } cases[] = {{3, 5, 16}, {3, 4, 12}, {3, 1, 4},  {4, 10, 40}, {1, 15, 16},
               {3, 0, 0},  {0, 9, 0},  {3, -1, 4}, {3, -5, -8}};
  for (const auto& c : cases) {
    EXPECT_EQ(RowStep(c.bytesPerPixel, c.width), c.step)
        << c.bytesPerPixel << " bytes x " << c.width << " pixels";
  }
}

TEST(FrameLayout, MaskKeepsByteTwoMinusChannel) {
  const uint8_t expected[3][3] = {{0, 0, 0xFF}, {0, 0xFF, 0}, {0xFF, 0, 0}};
  for (int32_t channel = 0; channel < 3; ++channel) {
    uint8_t mask[3] = {9, 9, 9};
    ChannelMask(channel, mask);
    EXPECT_EQ(std::memcmp(mask, expected[channel], 3), 0) << "channel " << channel;
  }
}

}  // namespace
