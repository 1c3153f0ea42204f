// Process never reaches past the frames the host gives: a frame is exactly
// step x height bytes and ends at a no-access page. A row is written 3 x
// width bytes wide whatever the bytes per pixel, so a step shorter than that
// (1 or 2 bytes per pixel, or a product that wraps) is refused.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/support/fake_host.h"
#include "tests/support/frames.h"

namespace {

int32_t StepOf(int32_t bytesPerPixel, int32_t width) {
  const uint32_t p = static_cast<uint32_t>(bytesPerPixel) * static_cast<uint32_t>(width);
  return static_cast<int32_t>((p + 3u) / 4u * 4u);
}

// Exactly step x height bytes, the last one just before a no-access page.
Frame ExactFrame(int32_t bytesPerPixel, int32_t width, int32_t height, uint8_t fill) {
  const int32_t step = StepOf(bytesPerPixel, width);
  Frame frame = Frame::AtPageEnd(step, height, 1, step, fill);
  frame.descriptor()->width = width;
  frame.descriptor()->bytesPerPixel = bytesPerPixel;
  return frame;
}

// A fault inside Process says which frame it was before the program ends.
const char* g_running = "";
LONG CALLBACK ReportAccessViolation(EXCEPTION_POINTERS* e) {
  const EXCEPTION_RECORD* r = e->ExceptionRecord;
  if (r->ExceptionCode == EXCEPTION_ACCESS_VIOLATION && r->NumberParameters >= 2) {
    std::fprintf(stderr, "access violation %s %p during Process of %s\n",
                 r->ExceptionInformation[0] ? "writing" : "reading",
                 reinterpret_cast<void*>(r->ExceptionInformation[1]), g_running);
    std::fflush(stderr);
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

class FrameBounds : public EffectTest {
 protected:
  int32_t GuardedProcess(const std::string& what, Frame& input, Frame& output) {
    g_running = what.c_str();
    void* handler = AddVectoredExceptionHandler(1, ReportAccessViolation);
    const int32_t result = effect.Process(input.descriptor(), output.descriptor());
    RemoveVectoredExceptionHandler(handler);
    g_running = "";
    return result;
  }
};
VX_AT_EVERY_ALIGNMENT(FrameBounds);

TEST_P(FrameBounds, StepShorterThanTheRowIsRefused) {
  struct Case {
    int32_t bytesPerPixel, width, height;
  } cases[] = {
      {2, 7, 2},
      {2, 2, 4},
      {2, 100, 3},
      {1, 2, 2},
      {1, 5, 3},
      {1, 641, 2},
      {0x40000001, 4, 2},                        // 4 x bpp wraps to 4
      {static_cast<int32_t>(0x80000001), 2, 3},  // negative, wraps to 2
      {3, 0x55555556, 1},                        // 3 x width wraps to 2
  };
  for (const Case& c : cases) {
    const std::string what = "bpp " + std::to_string(c.bytesPerPixel) + " width " +
                             std::to_string(c.width) + " height " + std::to_string(c.height);
    Frame input = ExactFrame(c.bytesPerPixel, c.width, c.height, 0x5A);
    Frame output = ExactFrame(c.bytesPerPixel, c.width, c.height, 0xEE);
    ASSERT_TRUE(input.guarded() && output.guarded()) << what;
    EXPECT_EQ(GuardedProcess(what, input, output), 1) << what;
    EXPECT_EQ(output.Bytes(), std::vector<uint8_t>(output.size(), 0xEE))
        << what << ": the output was written";
  }
  EXPECT_EQ(host.Codes(), std::vector<int32_t>{}) << "came " << Describe(host.Codes());
}

// Where the step holds the row, the frame is processed: 3 x width bytes of
// each row masked, the rest of the step left alone.
TEST_P(FrameBounds, StepThatHoldsTheRowIsProcessed) {
  struct Case {
    int32_t bytesPerPixel, width, height;
  } cases[] = {
      {1, 1, 3}, {2, 1, 3}, {3, 1, 2}, {3, 5, 3}, {3, 4, 2}, {4, 10, 2}, {6, 3, 2}, {3, 641, 2},
  };
  effect.SetChannel(1);
  for (const Case& c : cases) {
    const std::string what = "bpp " + std::to_string(c.bytesPerPixel) + " width " +
                             std::to_string(c.width) + " height " + std::to_string(c.height);
    const int32_t step = StepOf(c.bytesPerPixel, c.width);
    Frame input = ExactFrame(c.bytesPerPixel, c.width, c.height, 0);
    input.FillPattern(static_cast<uint32_t>(c.width));
    Frame output = ExactFrame(c.bytesPerPixel, c.width, c.height, 0xEE);
    ASSERT_TRUE(input.guarded() && output.guarded()) << what;
    EXPECT_EQ(GuardedProcess(what, input, output), 1) << what;
    for (size_t at = 0; at < output.size(); ++at) {
      const int32_t inRow = static_cast<int32_t>(at % static_cast<size_t>(step));
      const uint8_t expected =
          inRow < 3 * c.width ? (inRow % 3 == 1 ? input.data()[at] : 0) : uint8_t{0xEE};
      ASSERT_EQ(output.data()[at], expected) << what << ": byte " << at;
    }
  }
}

}  // namespace
