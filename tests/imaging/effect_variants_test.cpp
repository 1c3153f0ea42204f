// Frames through the effect's own Process give the same bytes whatever form
// the switch forces, also when called on a stack aligned to 4 bytes only.
// This program links the effect's code directly, so it selects the form
// itself, as the library does at attach.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "imaging/and_const_dispatch.h"
#include "imaging/form_table.h"
#include "imaging/x86/cpu_probes.h"
#include "plugin/effect_layout.h"
#include "plugin/plug_in.h"
#include "tests/imaging/call_shifted.h"
#include "tests/imaging/forced_form.h"
#include "tests/imaging/forms.h"

extern "C" QVEffect* __stdcall LoadEffect(HostCallback, int32_t, HWND);

namespace {

int32_t __stdcall IgnoreMessages(QVEffect*, int32_t, int32_t, int32_t) { return 0; }

struct FrameSize {
  int32_t width, height;
};
const FrameSize kSizes[] = {{1, 1},  {2, 3},   {5, 2},   {31, 2},  {32, 2}, {33, 3},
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
  }
  void TearDown() override {
    if (effect_ != nullptr) effect_->Destroy(1);
  }

  // Process called as the host calls it: through the table, stdcall, with
  // ESP at `shift` modulo 32.
  std::vector<uint8_t> Run(Frame& input, Frame& output, uint32_t shift) {
    FrameDescriptor* inputs[1] = {input.descriptor()};
    FrameDescriptor* outputs[1] = {output.descriptor()};
    const auto* table = *reinterpret_cast<void* const* const*>(effect_);
    const uint32_t result =
        CallShiftedWith(table[SlotProcess], shift, {Word(effect_), Word(inputs), Word(outputs), 0});
    EXPECT_EQ(result, 1u) << "Process returned " << result;
    return output.Window();
  }

  PlugIn* effect_ = nullptr;
};

TEST_F(EffectFrames, SameFramesForEveryForm) {
  size_t formsRun = 0;
  for (const FormEntry& form : kForms) {
    const char* const name = form.name;
    const ForcedForm forced(name);
    if (!forced.taken()) continue;  // this processor cannot run it
    ++formsRun;
    for (int32_t channel = 0; channel < 3; ++channel) {
      const int32_t value = channel;
      effect_->SetParameter(1, &value, 0);
      ASSERT_EQ(effect_->channel.load(), channel);
      size_t n = 0;
      for (const FrameSize& size : kSizes) {
        for (const Offsets& off : kOffsets) {
          const uint64_t seed = ++n;
          Frame input = HostFrame(size.width, size.height, off.input, seed);
          Frame output = HostFrame(size.width, size.height, off.output, seed + 1000);
          const std::vector<uint8_t> expected = ExpectedWindow(input, output, channel);
          const uint32_t shift = kStackShifts[(n + formsRun) % kStackShiftCount];
          const std::string diff = FirstDifference(Run(input, output, shift), expected);
          ASSERT_TRUE(diff.empty())
              << name << ", channel " << channel << ", " << size.width << "x" << size.height
              << ", input offset " << off.input << ", output offset " << off.output
              << ", ESP mod 32 = " << shift << ": " << diff;
        }
      }
    }
  }
  EXPECT_GE(formsRun, 1u);
}

TEST(MisalignedStack, CallsAreMadeAtTheRequestedShift) {
  for (const uint32_t shift : kStackShifts) {
    EXPECT_EQ(CallShiftedWith(StackAtCall, shift, {1, 2, 3}) % 32, shift);
  }
}

// Every form called directly on every stack misalignment (modulo 32, for the
// AVX2 forms' 32-byte spills), on a row long enough for the vector loops.
TEST(MisalignedStack, EveryFormKeepsItsBytes) {
  const uint8_t distinct[4] = {0x0F, 0xF0, 0x3C, 0x99}, equal[4] = {0x5A, 0x5A, 0x5A, 0x5A};
  std::vector<Form> forms = AllC3Forms();
  for (const Form& form : AllC4Forms()) forms.push_back(form);
  for (const Form& form : forms) {
    if (!ProcessorHas(form.needs)) continue;
    std::optional<ForcedForm> forced;
    if (form.forcedForm != nullptr) forced.emplace(form.forcedForm);
    const Form& portable = PortableForm(form.pixelBytes);
    // 200 three-byte pixels, 150 four-byte ones: the same 600 bytes a row.
    const int32_t width = form.pixelBytes == 4 ? 150 : 200;
    for (const uint8_t* constant : {distinct, equal}) {
      for (const uint32_t shift : kStackShifts) {
        Frame src = HostFrame(200, 2, 3, 7), got = HostFrame(200, 2, 0, 8),
              want = HostFrame(200, 2, 0, 8);
        portable.Run(src.data(), src.step(), constant, want.data(), want.step(), width, 2);
        const uint32_t status = CallShiftedWith(
            form.pixels, shift,
            {Word(src.data()), static_cast<uint32_t>(src.step()), Word(constant), Word(got.data()),
             static_cast<uint32_t>(got.step()), static_cast<uint32_t>(width), 2});
        EXPECT_EQ(status, 0u) << form.name << " (" << form.pixelBytes
                              << " bytes), ESP mod 32 = " << shift;
        const std::string diff = FirstDifference(got.Window(), want.Window());
        EXPECT_TRUE(diff.empty()) << form.name << " (" << form.pixelBytes
                                  << " bytes), ESP mod 32 = " << shift << ": " << diff;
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
    EXPECT_EQ(CallShiftedWith(HasDenormalsAreZero, shift, {}), daz) << "ESP mod 32 = " << shift;
    EXPECT_EQ(CallShiftedWith(CpuidSupported, shift, {}), 1u) << "ESP mod 32 = " << shift;
    ProcessorRecord shifted{};
    CallShiftedWith(static_cast<uint32_t (*)(ProcessorRecord*)>(DescribeProcessor), shift,
                    {Word(&shifted)});
    EXPECT_EQ(std::memcmp(&shifted, &aligned, sizeof aligned), 0) << "ESP mod 32 = " << shift;
  }
}

}  // namespace
