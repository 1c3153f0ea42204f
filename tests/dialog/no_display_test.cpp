// A host process with no display: the dialog cannot be made, the effect must
// work all the same. Runs only in a wine session started without X (the
// ctest entry sets VX_EXPECT_NO_DISPLAY=1); skipped elsewhere.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "tests/support/dialog_world.h"
#include "tests/support/frames.h"

namespace {

class WithoutDisplay : public AtEveryAlignment {
 protected:
  void SetUp() override {
    const char* expect = std::getenv("VX_EXPECT_NO_DISPLAY");
    if (expect == nullptr || std::string(expect) != "1") {
      GTEST_SKIP() << "needs a wine session without a display (VX_EXPECT_NO_DISPLAY=1)";
    }
    AtEveryAlignment::SetUp();
    // Make sure the session really has no display, or the test proves nothing.
    HostWindow probe;
    ASSERT_EQ(probe.handle(), nullptr) << "a window could be made: this session has a display";
    effect = plugin.LoadEffect(7, nullptr);
    ASSERT_NE(effect.object(), nullptr);
  }
  void TearDown() override {
    if (effect.object() != nullptr) effect.Destroy(1);
    AtEveryAlignment::TearDown();
  }
  FakeHost host;
  PluginLibrary plugin{host};
  Effect effect{nullptr};
};
VX_AT_EVERY_ALIGNMENT(WithoutDisplay);

TEST_P(WithoutDisplay, LoadEffectGivesAnObjectWithoutDialog) {
  EXPECT_EQ(effect.dialog(), nullptr);
  EXPECT_EQ(effect.Call(SlotGetWindow), 0u) << "GetWindow";
  EXPECT_EQ(effect.channel(), 0);
  EXPECT_EQ(effect.Field<int32_t>(effect_field::kHostContext), 7);
  EXPECT_EQ(host.Codes(), std::vector<int32_t>{}) << "came " << Describe(host.Codes());
}

TEST_P(WithoutDisplay, EveryOperationWorks) {
  effect.SetChannel(2);
  EXPECT_EQ(host.Codes(), kChangeSequence) << "SetParameter sent " << Describe(host.Codes());
  EXPECT_EQ(effect.channel(), 2);

  int32_t out = -5;
  EXPECT_EQ(effect.Call(SlotGetParameter, {Word(kChannelParameterId), Word(&out)}), 0u);
  EXPECT_EQ(out, 2) << "GetParameter";

  host.Clear();
  effect.Call(SlotSaveState);
  auto messages = host.Messages();
  ASSERT_EQ(CodesOf(messages), std::vector<int32_t>{MessageSaveState})
      << "SaveState sent " << Describe(CodesOf(messages));
  EXPECT_EQ(messages[0].data, (std::vector<uint8_t>{2, 0, 0, 0})) << "saved state";

  host.Clear();
  host.stateToRestore = 1;
  effect.Call(SlotLoadState);
  host.stateToRestore.reset();
  EXPECT_EQ(host.Codes(), ThenChange({MessageLoadState}))
      << "LoadState sent " << Describe(host.Codes());
  EXPECT_EQ(effect.channel(), 1);

  Frame input(5, 3, 3, 16, 0xFF);
  Frame output(5, 3, 3, 16, 0x00);
  EXPECT_EQ(effect.Process(input.descriptor(), output.descriptor()), 1);
  for (int32_t row = 0; row < 3; ++row) {
    for (int32_t i = 0; i < 15; ++i) {
      ASSERT_EQ(output.data()[row * 16 + i], i % 3 == 1 ? 0xFF : 0)
          << "green frame, row " << row << " byte " << i;
    }
  }

  host.Clear();
  effect.Call(SlotRegisterParameters);
  EXPECT_EQ(host.Codes(), std::vector<int32_t>{MessageRegisterParameters})
      << "RegisterParameters sent " << Describe(host.Codes());

  host.Clear();
  StreamFormat format{{0, 320, 240, 0, 0, 0, 0, 0, 0}};
  std::vector<uint32_t> args{0, 0};
  for (int32_t w : format.words) args.push_back(Word(w));
  EXPECT_EQ(effect.Call(SlotFormatChanged, args), 0u);
  EXPECT_EQ(host.Codes(), (std::vector<int32_t>{MessageLog, MessageFormat}))
      << "FormatChanged sent " << Describe(host.Codes());

  char name[12] = {};
  effect.Call(SlotGetName, {Word(name)});
  EXPECT_EQ(std::string(name, 11), "Vexelchroma");
  char pin[24] = {};
  EXPECT_NE(effect.Call(SlotGetPinName, {0, Word(PinOutput), Word(pin)}) & 0xFF, 0u);
  EXPECT_STREQ(pin, "RGBOut");
}

}  // namespace
