// The frame layout Process and the hosts work out: the row step and the
// channel's mask.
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

// Hosts size their buffers at 64 bits, where the widest frame does not wrap.
TEST(FrameLayout, RowStepAtSixtyFourBitsDoesNotWrap) {
  EXPECT_EQ(RowStep<uint64_t>(3, 2147483647u), uint64_t{6442450944});
  EXPECT_EQ(RowStep<uint64_t>(3, 715827883u), uint64_t{2147483652});
}

// A pixel in memory is blue, green, red; ANDed with the channel's mask only
// that colour survives, whatever the mask held before.
TEST(FrameLayout, MaskKeepsTheChannelsColourOfABgrPixel) {
  const uint8_t pixel[3] = {0xB1, 0x62, 0x43};  // blue, green, red
  const struct {
    int32_t channel;
    const char* name;
    uint8_t kept[3];
  } cases[] = {{0, "red", {0, 0, 0x43}}, {1, "green", {0, 0x62, 0}}, {2, "blue", {0xB1, 0, 0}}};
  for (const auto& c : cases) {
    uint8_t mask[3] = {0xFF, 0xFF, 0xFF};
    ChannelMask(c.channel, mask);
    uint8_t got[3];
    for (int i = 0; i < 3; ++i) got[i] = static_cast<uint8_t>(pixel[i] & mask[i]);
    EXPECT_EQ(std::memcmp(got, c.kept, 3), 0)
        << c.name << ": expected " << int(c.kept[0]) << " " << int(c.kept[1]) << " "
        << int(c.kept[2]) << ", got " << int(got[0]) << " " << int(got[1]) << " " << int(got[2]);
  }
}

}  // namespace
