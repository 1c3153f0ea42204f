// Frames through Process, as the host hands them over.
#include <gtest/gtest.h>

#include <cstring>

#include "hostapi/frame_layout.h"
#include "tests/support/fake_host.h"
#include "tests/support/frames.h"

namespace {

class Process : public EffectTest {};
VX_AT_EVERY_ALIGNMENT(Process);

TEST_P(Process, KeepsOneChannelOfEveryPixel) {
  struct Case {
    int32_t channel;
    uint8_t kept[3];
  } cases[] = {
      {0, {0x00, 0x00, 0x30}},
      {1, {0x00, 0x20, 0x00}},
      {2, {0x10, 0x00, 0x00}},
  };
  for (const Case& c : cases) {
    effect.SetChannel(c.channel);
    Frame input(7, 3, 3, 24, 0);
    Frame output(7, 3, 3, 24, 0xEE);
    for (int32_t y = 0; y < 3; ++y) {
      for (int32_t x = 0; x < 7; ++x) std::memcpy(input.data() + 24 * y + 3 * x, "\x10\x20\x30", 3);
    }
    EXPECT_EQ(effect.Process(input.descriptor(), output.descriptor()), 1);
    for (int32_t y = 0; y < 3; ++y) {
      for (int32_t x = 0; x < 7; ++x) {
        const uint8_t* pixel = output.data() + 24 * y + 3 * x;
        EXPECT_EQ(std::memcmp(pixel, c.kept, 3), 0)
            << "channel " << c.channel << " pixel (" << x << ", " << y << ") came out " << std::hex
            << int(pixel[0]) << " " << int(pixel[1]) << " " << int(pixel[2]);
      }
    }
  }
}

// The row step is bytes per pixel times width rounded up to 4; what lies
// past a row's 3 x width bytes is never written.
TEST_P(Process, RowStepAndUntouchedPadding) {
  struct Case {
    int32_t width, height, bytesPerPixel, step;
  } cases[] = {
      {5, 4, 3, 16}, {4, 4, 3, 12}, {10, 3, 4, 40}, {1, 5, 3, 4},
      {3, 2, 3, 12}, {1, 3, 2, 4},  {1, 2, 1, 4},
  };
  for (const Case& c : cases) {
    // Exactly step x height bytes; steps too short for 3-byte rows are
    // refused frames (frame_bounds_test.cpp).
    Frame input(c.width, c.height, c.bytesPerPixel, c.step, 0);
    input.FillPattern(static_cast<uint32_t>(c.width));
    Frame output(c.width, c.height, c.bytesPerPixel, c.step, 0xEE);
    EXPECT_EQ(effect.Process(input.descriptor(), output.descriptor()), 1);
    for (int32_t y = 0; y < c.height; ++y) {
      for (int32_t i = 0; i < c.step; ++i) {
        const size_t at = static_cast<size_t>(y * c.step + i);
        const uint8_t expected =
            i < 3 * c.width ? (i % 3 == 2 ? input.data()[at] : 0) : uint8_t{0xEE};
        ASSERT_EQ(output.data()[at], expected)
            << "width " << c.width << " bpp " << c.bytesPerPixel << ": row " << y << " byte " << i;
      }
    }
  }
}

TEST_P(Process, RefusedFramesLeaveTheOutputAlone) {
  struct Case {
    const char* what;
    bool nullData;
    int32_t width, height, bytesPerPixel;
  } cases[] = {
      {"null data", true, 4, 4, 3},        {"width 0", false, 0, 4, 3},
      {"height 0", false, 4, 0, 3},        {"bytes per pixel 0", false, 4, 4, 0},
      {"negative width", false, -4, 4, 3}, {"negative height", false, 4, -1, 3},
  };
  for (const Case& c : cases) {
    Frame input(4, 4, 3, 12, 0x5A);
    Frame output(4, 4, 3, 12, 0xEE);
    input.descriptor()->width = c.width;
    input.descriptor()->height = c.height;
    input.descriptor()->bytesPerPixel = c.bytesPerPixel;
    if (c.nullData) input.descriptor()->data = nullptr;
    EXPECT_EQ(effect.Process(input.descriptor(), output.descriptor()), 1) << c.what;
    EXPECT_EQ(output.Bytes(), std::vector<uint8_t>(output.size(), 0xEE)) << c.what;
  }
  EXPECT_EQ(host.Codes(), std::vector<int32_t>{});
}

TEST_P(Process, ThirdWordHasNoEffect) {
  Frame input(9, 3, 3, 28, 0);
  input.FillPattern(3);
  Frame first(9, 3, 3, 28, 0xEE);
  Frame second(9, 3, 3, 28, 0xEE);
  effect.Process(input.descriptor(), first.descriptor(), 0);
  effect.Process(input.descriptor(), second.descriptor(), 0xDEADBEEF);
  EXPECT_EQ(first.Bytes(), second.Bytes());
}

TEST_P(Process, InPlace) {
  Frame frame(6, 2, 3, 20, 0);
  frame.FillPattern(9);
  const std::vector<uint8_t> before = frame.Bytes();
  effect.SetChannel(1);
  effect.Process(frame.descriptor(), frame.descriptor());
  for (size_t i = 0; i < frame.size(); ++i) {
    const size_t inRow = i % 20;
    const uint8_t expected = inRow >= 18 ? before[i] : (inRow % 3 == 1 ? before[i] : 0);
    ASSERT_EQ(frame.data()[i], expected) << "byte " << i;
  }
}

// The last row ends at the end of committed memory: no byte past it is read
// or written, whatever the width's remainder.
TEST_P(Process, FrameEndingAtANoAccessPage) {
  for (int32_t width : {1, 2, 3, 4, 5, 15, 16, 31, 32, 33, 64, 100, 641}) {
    const int32_t step = RowStep(3, width);
    Frame input = Frame::AtPageEnd(width, 3, 3, step, 0);
    input.FillPattern(static_cast<uint32_t>(width));
    Frame output = Frame::AtPageEnd(width, 3, 3, step, 0xEE);
    EXPECT_EQ(effect.Process(input.descriptor(), output.descriptor()), 1);
    for (int32_t x = 0; x < width; ++x) {
      const size_t at = static_cast<size_t>(2 * step + 3 * x);
      ASSERT_EQ(output.data()[at + 2], input.data()[at + 2]) << "width " << width << " x " << x;
      ASSERT_EQ(output.data()[at], 0) << "width " << width << " x " << x;
    }
  }
}

}  // namespace
