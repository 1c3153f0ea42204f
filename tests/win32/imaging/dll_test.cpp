// The built library as the host loads it: frames keep the chosen channel,
// and the variant chosen at attach is the one this processor supports.
#include <cpuid.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "call_shifted.h"
#include "forms.h"
#include "frame.h"
#include "hostapi/host_interface.h"

namespace {

int32_t __stdcall IgnoreMessages(void*, int32_t, int32_t, int32_t) { return 0; }

using LoadEffectEntry = void*(__stdcall*)(void* callback, int32_t context, HWND parent);

class Library : public ::testing::Test {
 protected:
  void SetUp() override {
    module_ = LoadLibraryA("Vexelchroma.dll");
    ASSERT_NE(module_, nullptr) << "LoadLibrary failed, error " << GetLastError();
    const auto load = reinterpret_cast<LoadEffectEntry>(
        reinterpret_cast<void*>(GetProcAddress(module_, "LoadEffect")));
    ASSERT_NE(load, nullptr);
    effect_ = load(reinterpret_cast<void*>(IgnoreMessages), 0, nullptr);
    ASSERT_NE(effect_, nullptr);
  }
  // The effect and its dialog live until the program ends: the library
  // stays loaded.

  void* Slot(size_t slot) const { return (*reinterpret_cast<void** const*>(effect_))[slot]; }

  void SetChannel(int32_t channel, uint32_t shift) {
    CallShiftedWith(Slot(SlotSetParameter), shift, {Word(effect_), 1, Word(&channel), 0});
  }

  void Process(HostFrame& input, HostFrame& output, uint32_t shift) {
    FrameDescriptor* inputs[1] = {&input.record};
    FrameDescriptor* outputs[1] = {&output.record};
    EXPECT_EQ(CallShiftedWith(Slot(SlotProcess), shift,
                              {Word(effect_), Word(inputs), Word(outputs), 0}),
              1u);
  }

  HMODULE module_ = nullptr;
  void* effect_ = nullptr;
};

TEST_F(Library, FramesKeepOneChannelAndTheRowPadding) {
  struct Case {
    int32_t width, height;
    size_t inputOffset, outputOffset;
  };
  const Case cases[] = {{1, 1, 0, 0},   {3, 2, 1, 1},    {31, 3, 0, 0},  {32, 2, 0, 2},
                        {33, 2, 5, 10}, {64, 3, 8, 4},   {101, 2, 3, 6}, {640, 3, 0, 0},
                        {641, 2, 7, 14}, {1920, 2, 0, 0}};
  for (int32_t channel = 2; channel >= 0; --channel) {
    uint32_t n = 0;
    for (const Case& c : cases) {
      const uint32_t shift = kStackShifts[n++ % 4];
      SetChannel(channel, shift);
      HostFrame input(c.width, c.height, c.inputOffset, n);
      HostFrame output(c.width, c.height, c.outputOffset, n + 99);
      const std::vector<uint8_t> expected = ExpectedOutput(input, output, channel);
      Process(input, output, shift);
      const std::string diff = FirstDifference(output.Window(), expected);
      EXPECT_TRUE(diff.empty()) << "channel " << channel << ", " << c.width << "x" << c.height
                                << ", ESP mod 16 = " << shift << ": " << diff;
    }
  }
}

// Which form ran shows only where source and destination overlap without
// coinciding: the portable form then feeds its own output forward byte by
// byte, the vector forms load whole blocks before storing. The library
// must give the vector result wherever the processor has SSE2.
TEST_F(Library, RunsTheVectorFormsWhereTheProcessorHasThem) {
  unsigned eax, ebx, ecx, edx;
  ASSERT_TRUE(__get_cpuid(1, &eax, &ebx, &ecx, &edx));
  const bool sse2 = (edx >> 26 & 1u) != 0;

  SetChannel(0, 0);  // red: mask 00 00 FF
  const uint8_t mask[3] = {0x00, 0x00, 0xFF};
  const int32_t width = 64, step = 64 * 3;
  auto overlapped = [&](auto&& run) {
    HostFrame buffer(width + 1, 1, 0, 5);  // a little room for the shifted output
    run(buffer.data(), buffer.data() + 2);
    return buffer.Window();
  };
  const std::vector<uint8_t> portable = overlapped([&](uint8_t* in, uint8_t* out) {
    AndConstC3Portable(in, step, mask, out, step, width, 1);
  });
  const std::vector<uint8_t> vector = overlapped([&](uint8_t* in, uint8_t* out) {
    AndConstC3Sse2(in, step, mask, out, step, width, 1);
  });
  ASSERT_NE(portable, vector) << "this layout does not tell the forms apart";
  const std::vector<uint8_t> library = overlapped([&](uint8_t* in, uint8_t* out) {
    FrameDescriptor input{}, output{};
    input.data = in;
    input.width = width;
    input.height = 1;
    input.bytesPerPixel = 3;
    output.data = out;
    FrameDescriptor* inputs[1] = {&input};
    FrameDescriptor* outputs[1] = {&output};
    CallShiftedWith(Slot(SlotProcess), 4, {Word(effect_), Word(inputs), Word(outputs), 0});
  });
  if (sse2) {
    EXPECT_TRUE(library == vector) << "the library ran the portable form on a processor with SSE2";
  } else {
    EXPECT_TRUE(library == portable) << "the library ran a vector form without SSE2";
  }
}

}  // namespace
