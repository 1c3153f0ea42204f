// Frames through the effect's own Process give the same bytes whatever
// VariantIndex holds, also when called on a stack aligned to 4 bytes only.
// This program links the effect's code directly, so it can set the index.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <string>
#include <vector>

#include "and_const_dispatch.h"
#include "call_shifted.h"
#include "cpu_probes.h"
#include "forms.h"
#include "frame.h"
#include "plugin/effect_layout.h"
#include "plugin/plug_in.h"

extern "C" QVEffect* __stdcall LoadEffect(HostCallback, int32_t, HWND);

namespace {

int32_t __stdcall IgnoreMessages(QVEffect*, int32_t, int32_t, int32_t) { return 0; }

Needs VariantNeeds(int32_t index) {
  return index == 0 ? Needs::Nothing : index == 1 ? Needs::Sse2 : Needs::Sse3;
}

struct FrameSize {
  int32_t width, height;
};
const FrameSize kSizes[] = {{1, 1}, {2, 3}, {5, 2}, {31, 2}, {32, 2},  {33, 3},
                            {64, 2}, {100, 3}, {321, 2}, {640, 4}, {1, 40}};
struct Offsets {
  size_t input, output;
};
const Offsets kOffsets[] = {{0, 0}, {1, 2}, {4, 8}, {3, 13}, {8, 0}, {2, 2}};

class EffectFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    effect_ = static_cast<PlugIn*>(LoadEffect(IgnoreMessages, 0, nullptr));
    ASSERT_NE(effect_, nullptr);
    savedIndex_ = VariantIndex;
  }
  void TearDown() override {
    VariantIndex = savedIndex_;
    if (effect_ != nullptr) effect_->Destroy(1);
  }

  // Process called as the host calls it: through the table, stdcall, with
  // ESP at `shift` modulo 16.
  std::vector<uint8_t> Run(HostFrame& input, HostFrame& output, uint32_t shift) {
    FrameDescriptor* inputs[1] = {&input.record};
    FrameDescriptor* outputs[1] = {&output.record};
    const auto* table = *reinterpret_cast<void* const* const*>(effect_);
    const uint32_t result = CallShiftedWith(table[SlotProcess], shift,
                                            {Word(effect_), Word(inputs), Word(outputs), 0});
    EXPECT_EQ(result, 1u) << "Process returned " << result;
    return output.Window();
  }

  PlugIn* effect_ = nullptr;
  int32_t savedIndex_ = 0;
};

TEST_F(EffectFrames, SameFramesForEveryVariant) {
  for (int32_t channel = 0; channel < 3; ++channel) {
    const int32_t value = channel;
    effect_->SetParameter(1, &value, 0);
    ASSERT_EQ(effect_->channel.load(), channel);
    size_t n = 0;
    for (const FrameSize& size : kSizes) {
      for (const Offsets& off : kOffsets) {
        const uint64_t seed = ++n;
        HostFrame input(size.width, size.height, off.input, seed);
        HostFrame first(size.width, size.height, off.output, seed + 1000);
        const std::vector<uint8_t> expected = ExpectedOutput(input, first, channel);
        for (int32_t index = 0; index <= 6; ++index) {
          if (!ProcessorHas(VariantNeeds(index))) continue;
          VariantIndex = index;
          const uint32_t shift = kStackShifts[(n + static_cast<size_t>(index)) % 4];
          HostFrame output(size.width, size.height, off.output, seed + 1000);
          const std::string diff = FirstDifference(Run(input, output, shift), expected);
          ASSERT_TRUE(diff.empty())
              << "variant " << index << ", channel " << channel << ", " << size.width << "x"
              << size.height << ", input offset " << off.input << ", output offset "
              << off.output << ", ESP mod 16 = " << shift << ": " << diff;
        }
      }
    }
  }
}

TEST(MisalignedStack, CallsAreMadeAtTheRequestedShift) {
  for (const uint32_t shift : kStackShifts) {
    EXPECT_EQ(CallShiftedWith(StackAtCall, shift, {1, 2, 3}) % 16, shift);
  }
}

// Every form called directly on every stack misalignment, on a row long
// enough for the vector loops.
TEST(MisalignedStack, EveryFormKeepsItsBytes) {
  const uint8_t distinct[3] = {0x0F, 0xF0, 0x3C}, equal[3] = {0x5A, 0x5A, 0x5A};
  for (const PixelForm& form : AllC3Forms()) {
    if (!ProcessorHas(form.needs)) continue;
    for (const uint8_t* constant : {distinct, equal}) {
      for (const uint32_t shift : kStackShifts) {
        HostFrame src(200, 2, 3, 7), got(200, 2, 0, 8), want(200, 2, 0, 8);
        AndConstC3Portable(src.data(), src.step, constant, want.data(), want.step, 200, 2);
        const uint32_t status = CallShiftedWith(
            form.run, shift,
            {Word(src.data()), static_cast<uint32_t>(src.step), Word(constant), Word(got.data()),
             static_cast<uint32_t>(got.step), 200, 2});
        EXPECT_EQ(status, 0u) << form.name << ", ESP mod 16 = " << shift;
        const std::string diff = FirstDifference(got.Window(), want.Window());
        EXPECT_TRUE(diff.empty()) << form.name << ", ESP mod 16 = " << shift << ": " << diff;
      }
    }
  }
}

// FXSAVE needs a 16-byte aligned area and CpuidSupported moves ESP itself.
TEST(MisalignedStack, ProbesAnswerAsOnAnAlignedStack) {
  const uint32_t daz = static_cast<uint32_t>(HasDenormalsAreZero());
  ProcessorRecord aligned{};
  DescribeProcessor(&aligned);
  for (const uint32_t shift : kStackShifts) {
    EXPECT_EQ(CallShiftedWith(HasDenormalsAreZero, shift, {}), daz) << "ESP mod 16 = " << shift;
    EXPECT_EQ(CallShiftedWith(CpuidSupported, shift, {}), 1u) << "ESP mod 16 = " << shift;
    ProcessorRecord shifted{};
    CallShiftedWith(static_cast<uint32_t (*)(ProcessorRecord*)>(DescribeProcessor), shift,
                    {Word(&shifted)});
    EXPECT_EQ(std::memcmp(&shifted, &aligned, sizeof aligned), 0) << "ESP mod 16 = " << shift;
  }
}

}  // namespace
