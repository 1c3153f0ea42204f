// The built library as the host loads it: frames keep the chosen channel,
// and the form chosen at attach is the one the switch names where this
// processor can run it, else the fastest it can. ctest runs this program
// once with the switch unset and once per forced form.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "hostapi/frame_layout.h"
#include "hostapi/host_interface.h"
#include "hostkit/plugin_module.h"
#include "imaging/and_const_dispatch.h"
#include "imaging/form_choice.h"
#include "tests/imaging/call_shifted.h"
#include "tests/imaging/forms.h"

namespace {

int32_t __stdcall IgnoreMessages(QVEffect*, int32_t, int32_t, int32_t) { return 0; }

class Library : public ::testing::Test {
 protected:
  void SetUp() override {
    // The effects and their dialogs live until the program ends: the
    // library stays loaded.
    static PluginModule* const plugin = new PluginModule;
    if (plugin->loadEffect() == nullptr) {
      std::string problem;
      ASSERT_TRUE(plugin->Open(WidePluginBesideProgram(), &problem)) << problem;
    }
    effect_ = plugin->loadEffect()(IgnoreMessages, 0, nullptr);
    ASSERT_NE(effect_, nullptr);
  }

  void* Slot(size_t slot) const { return EntryOf(effect_, slot); }

  void SetChannel(int32_t channel, uint32_t shift) {
    CallShiftedWith(Slot(SlotSetParameter), shift,
                    {Word(effect_), Word(kChannelParameterId), Word(&channel), 0});
  }

  void Process(Frame& input, Frame& output, uint32_t shift) {
    FrameDescriptor* inputs[1] = {input.descriptor()};
    FrameDescriptor* outputs[1] = {output.descriptor()};
    EXPECT_EQ(
        CallShiftedWith(Slot(SlotProcess), shift, {Word(effect_), Word(inputs), Word(outputs), 0}),
        1u);
  }

  QVEffect* effect_ = nullptr;
};

TEST_F(Library, FramesKeepOneChannelAndTheRowPadding) {
  struct Case {
    int32_t width, height;
    size_t inputOffset, outputOffset;
  };
  const Case cases[] = {{1, 1, 0, 0},    {3, 2, 1, 1},   {31, 3, 0, 0},  {32, 2, 0, 2},
                        {33, 2, 5, 10},  {64, 3, 8, 4},  {101, 2, 3, 6}, {640, 3, 0, 0},
                        {641, 2, 7, 14}, {1920, 2, 0, 0}};
  for (int32_t channel = 2; channel >= 0; --channel) {
    uint32_t n = 0;
    for (const Case& c : cases) {
      const uint32_t shift = kStackShifts[n++ % kStackShiftCount];
      SetChannel(channel, shift);
      Frame input = HostFrame(c.width, c.height, c.inputOffset, n);
      Frame output = HostFrame(c.width, c.height, c.outputOffset, n + 99);
      const std::vector<uint8_t> expected = ExpectedWindow(input, output, channel);
      Process(input, output, shift);
      const std::string diff = FirstDifference(output.Window(), expected);
      EXPECT_TRUE(diff.empty()) << "channel " << channel << ", " << c.width << "x" << c.height
                                << ", ESP mod 32 = " << shift << ": " << diff;
    }
  }
}

// Which form ran shows only where source and destination overlap without
// coinciding: the portable form then feeds its own output forward byte by
// byte, the vector forms load whole blocks (48 or 96 bytes) before storing.
// The output lies two pixels on, so a kept byte lands on a byte of its own
// channel and survives the mask again.
TEST_F(Library, RunsTheFormChosenAtAttach) {
  char forced[32];
  const bool given = ReadFormSwitch(forced, sizeof forced);
  const ProcessorFeatures features = ThisProcessorFeatures();
  const int32_t expected = ChooseVariant(given ? forced : nullptr, features);

  SetChannel(0, 0);  // red: mask 00 00 FF
  const uint8_t mask[3] = {0x00, 0x00, 0xFF};
  const int32_t width = 128, step = 128 * 3;
  auto overlapped = [&](auto&& run) {
    Frame buffer = HostFrame(width + 2, 1, 0, 5);  // room for the shifted output
    run(buffer.data(), buffer.data() + 6);
    return buffer.Window();
  };
  auto byForm = [&](int32_t variant) {
    return overlapped([&](uint8_t* in, uint8_t* out) {
      AndConstC3Variants[static_cast<size_t>(variant)](in, step, mask, out, step, width, 1);
    });
  };
  // Forms of different block sizes must leave different bytes here.
  std::vector<int32_t> distinct = {0, 1};
  if (features.avx2) distinct.push_back(VariantOfForm("avx2"));
  for (size_t i = 0; i < distinct.size(); ++i) {
    for (size_t j = i + 1; j < distinct.size(); ++j) {
      ASSERT_NE(byForm(distinct[i]), byForm(distinct[j]))
          << "this layout does not tell " << VariantName(distinct[i]) << " from "
          << VariantName(distinct[j]);
    }
  }
  const std::vector<uint8_t> library = overlapped([&](uint8_t* in, uint8_t* out) {
    FrameDescriptor input = DescribeFrame(in, width, 1);
    FrameDescriptor output = DescribeFrame(out, width, 1);
    FrameDescriptor* inputs[1] = {&input};
    FrameDescriptor* outputs[1] = {&output};
    CallShiftedWith(Slot(SlotProcess), 4, {Word(effect_), Word(inputs), Word(outputs), 0});
  });
  EXPECT_TRUE(library == byForm(expected)) << "the library did not run " << VariantName(expected)
                                           << " (switch " << (given ? forced : "unset") << ")";
}

}  // namespace
