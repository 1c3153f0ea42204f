// What the host cannot reach through the DLL: the base class's own bodies,
// the table order of the C++ declarations, the log helper and allocation.
// This program links the effect's code directly and watches the allocator.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plugin/effect_layout.h"
#include "plugin/effect_lifetime.h"
#include "plugin/plug_in.h"
#include "tests/support/allocation_watch.h"
#include "tests/support/fake_host.h"

extern "C" QVEffect* __stdcall LoadEffect(HostCallback, int32_t, HWND);

namespace {

HostCallback Callback() { return reinterpret_cast<HostCallback>(&FakeHost::Callback); }

// A virtual member's slot: the Itanium ABI stores 1 + its byte offset in the table.
template <typename Member>
size_t SlotOf(Member member) {
  struct {
    uintptr_t ptr;
    ptrdiff_t adj;
  } raw;
  static_assert(sizeof raw == sizeof member);
  std::memcpy(&raw, &member, sizeof raw);
  return (raw.ptr - 1) / sizeof(void*);
}

TEST(Table, DeclarationOrderIsTheHostsOrder) {
  const struct {
    size_t declared;
    EffectSlot slot;
    const char* name;
  } cases[] = {
      {SlotOf(&QVEffect::Destroy), SlotDestroy, "Destroy"},
      {SlotOf(&QVEffect::GetName), SlotGetName, "GetName"},
      {SlotOf(&QVEffect::ReservedA), SlotReservedA, "ReservedA"},
      {SlotOf(&QVEffect::Process), SlotProcess, "Process"},
      {SlotOf(&QVEffect::ReservedB), SlotReservedB, "ReservedB"},
      {SlotOf(&QVEffect::GetPinName), SlotGetPinName, "GetPinName"},
      {SlotOf(&QVEffect::Signal129), SlotSignal129, "Signal129"},
      {SlotOf(&QVEffect::Signal130), SlotSignal130, "Signal130"},
      {SlotOf(&QVEffect::Forward2), SlotForward2, "Forward2"},
      {SlotOf(&QVEffect::Forward3), SlotForward3, "Forward3"},
      {SlotOf(&QVEffect::SetParameter), SlotSetParameter, "SetParameter"},
      {SlotOf(&QVEffect::GetParameter), SlotGetParameter, "GetParameter"},
      {SlotOf(&QVEffect::GetBufferRequirements), SlotGetBufferRequirements,
       "GetBufferRequirements"},
      {SlotOf(&QVEffect::GetWindow), SlotGetWindow, "GetWindow"},
      {SlotOf(&QVEffect::ReservedC), SlotReservedC, "ReservedC"},
      {SlotOf(&QVEffect::ReservedD), SlotReservedD, "ReservedD"},
      {SlotOf(&QVEffect::ReservedE), SlotReservedE, "ReservedE"},
      {SlotOf(&QVEffect::SaveState), SlotSaveState, "SaveState"},
      {SlotOf(&QVEffect::LoadState), SlotLoadState, "LoadState"},
      {SlotOf(&QVEffect::ReservedF), SlotReservedF, "ReservedF"},
      {SlotOf(&QVEffect::ReservedG), SlotReservedG, "ReservedG"},
      {SlotOf(&QVEffect::ReservedH), SlotReservedH, "ReservedH"},
      {SlotOf(&QVEffect::ReservedI), SlotReservedI, "ReservedI"},
      {SlotOf(&QVEffect::FormatChanged), SlotFormatChanged, "FormatChanged"},
      {SlotOf(&QVEffect::ReservedJ), SlotReservedJ, "ReservedJ"},
      {SlotOf(&QVEffect::RegisterParameters), SlotRegisterParameters, "RegisterParameters"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.declared, static_cast<size_t>(c.slot)) << c.name;
}

class BaseBodies : public AtEveryAlignment {
 protected:
  void SetUp() override {
    AtEveryAlignment::SetUp();
    host.readChannel = false;
    base = new QVEffect(Callback(), 9, nullptr);
    host.Adopt(base);
  }
  void TearDown() override {
    Effect(base).Destroy(1);
    AtEveryAlignment::TearDown();
  }
  FakeHost host;
  QVEffect* base = nullptr;
};
VX_AT_EVERY_ALIGNMENT(BaseBodies);

TEST_P(BaseBodies, ForwardsSendTheirWordsAndSignalsTheirCodes) {
  const Effect effect(base);
  host.SetAnswer(MessageForward2, 20);
  host.SetAnswer(MessageForward3, 30);
  host.SetAnswer(MessageSignal129, 1290);
  host.SetAnswer(MessageSignal130, 1300);
  const struct {
    EffectSlot slot;
    std::vector<uint32_t> args;
    int32_t code, a, b;
    uint32_t answer;
  } cases[] = {
      {SlotForward2, {5, 6}, MessageForward2, 5, 6, 20},
      {SlotForward3, {7, 0xFFFFFFFF}, MessageForward3, 7, -1, 30},
      {SlotSignal129, {}, MessageSignal129, 0, 0, 1290},
      {SlotSignal130, {}, MessageSignal130, 0, 0, 1300},
  };
  for (const auto& c : cases) {
    host.Clear();
    EXPECT_EQ(effect.Call(c.slot, c.args), c.answer) << "slot " << c.slot;
    const auto messages = host.Messages();
    ASSERT_EQ(messages.size(), 1u) << "slot " << c.slot;
    EXPECT_EQ(messages[0].code, c.code);
    EXPECT_EQ(messages[0].a, c.a);
    EXPECT_EQ(messages[0].b, c.b);
    EXPECT_EQ(messages[0].effect, base);
  }
}

TEST_P(BaseBodies, EverythingElseAnswersWithoutTouchingAnything) {
  const Effect effect(base);
  uint8_t buffer[32];
  std::memset(buffer, 0xAB, sizeof buffer);
  const std::vector<uint8_t> untouched(buffer, buffer + sizeof buffer);
  const uint32_t b = Word(buffer);
  const struct {
    EffectSlot slot;
    std::vector<uint32_t> args;
    bool hasResult;
    uint32_t result;
  } cases[] = {
      {SlotGetName, {b}, false, 0},
      {SlotProcess, {b, b, 0}, true, 1},
      {SlotGetPinName, {0, Word(PinInput), b}, true, 0},  // false: checked on the low byte below
      {SlotSetParameter, {Word(kChannelParameterId), b, 0}, false, 0},
      {SlotGetParameter, {Word(kChannelParameterId), b}, true, 0},
      {SlotGetBufferRequirements, {0, Word(PinOutput), b}, true, 0},
      {SlotGetWindow, {}, true, 0},
      {SlotSaveState, {}, false, 0},
      {SlotLoadState, {}, false, 0},
      {SlotRegisterParameters, {}, false, 0},
      {SlotFormatChanged, {0, 0, 1, 640, 480, 4, 5, 6, 7, 8, 9}, true, 0},
  };
  for (const auto& c : cases) {
    const uint32_t result = effect.Call(c.slot, c.args);
    if (c.hasResult) {
      const uint32_t got = c.slot == SlotGetPinName ? (result & 0xFF) : result;
      EXPECT_EQ(got, c.result) << "slot " << c.slot;
    }
    EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + sizeof buffer), untouched) << "slot " << c.slot;
  }
  EXPECT_EQ(host.Codes(), std::vector<int32_t>{});
}

class Log : public ::testing::Test {
 protected:
  void SetUp() override {
    effect = new PlugIn(Callback(), 0, nullptr);
    host.Adopt(effect);
  }
  void TearDown() override { effect->Destroy(1); }
  FakeHost host;
  PlugIn* effect = nullptr;
};

TEST_F(Log, LongestTextThatFitsAndTheFirstThatDoesNot) {
  const struct {
    size_t length;
    bool sent;
    int32_t result;
  } cases[] = {{0, true, 0},    {1, true, 1},    {277, true, 277}, {278, true, 278},
               {279, false, 1}, {280, false, 1}, {1000, false, 1}};
  for (const auto& c : cases) {
    host.Clear();
    const std::string text(c.length, 'x');
    EXPECT_EQ(effect->HostLog("%s", text.c_str()), c.result) << "length " << c.length;
    const auto messages = host.Messages();
    if (!c.sent) {
      EXPECT_TRUE(messages.empty()) << "length " << c.length << " was sent";
      continue;
    }
    ASSERT_EQ(CodesOf(messages), std::vector<int32_t>{MessageLog}) << "length " << c.length;
    EXPECT_EQ(messages[0].a, 0);
    std::vector<uint8_t> expected(280, 0);
    std::memset(expected.data(), 'x', c.length);
    EXPECT_EQ(messages[0].data, expected) << "length " << c.length;
  }
}

TEST_F(Log, FormatsItsValues) {
  EXPECT_EQ(effect->HostLog("%d x %d", 640, -480), 10);
  // Every value read alike by the length query and by the formatting.
  EXPECT_EQ(effect->HostLog("%s: %d x %d at %.2f fps%%", "VideoInput", 1920, 1080, 29.97), 37);
  const auto messages = host.Messages();
  ASSERT_EQ(messages.size(), 2u);
  EXPECT_STREQ(reinterpret_cast<const char*>(messages[0].data.data()), "640 x -480");
  EXPECT_STREQ(reinterpret_cast<const char*>(messages[1].data.data()),
               "VideoInput: 1920 x 1080 at 29.97 fps%");
}

TEST_F(Log, TheWholeTextDecidesNotTheBuffer) {
  // Padding counts as text; a length past INT_MAX is the formatter's error.
  const struct {
    const char* format;
    int32_t result;
    bool sent;
  } cases[] = {{"%278d", 278, true},
               {"%279d", 1, false},
               {"%100000d", 1, false},
               {"%2147483647d", 1, false},
               {"%2147483646d%d", 1, false}};
  for (const auto& c : cases) {
    host.Clear();
    EXPECT_EQ(effect->HostLog(c.format, 7, 7), c.result) << c.format;
    EXPECT_EQ(host.Codes(), c.sent ? std::vector<int32_t>{MessageLog} : std::vector<int32_t>{})
        << c.format;
  }
  EXPECT_EQ(effect->HostLog("%d%%", 5), 2) << "after a refusal the next line still goes";
  EXPECT_EQ(host.Codes(), std::vector<int32_t>{MessageLog});
}

TEST(Allocation, FailureGivesNullAndSendsNothing) {
  FakeHost host;
  QVEffect* effect = nullptr;
  {
    const FailingNothrowNew failing;
    effect = LoadEffect(Callback(), 1, nullptr);
  }
  EXPECT_EQ(effect, nullptr);
  EXPECT_EQ(host.Codes(), std::vector<int32_t>{});
}

TEST(Allocation, HostWordsAfterTheCallbackAreNotWritten) {
  FakeHost host;
  QVEffect* effect = nullptr;
  {
    const FillingNothrowNew filling(0xA5);
    effect = LoadEffect(Callback(), 1, nullptr);
  }
  ASSERT_NE(effect, nullptr);
  const Effect view(effect);
  for (size_t offset : {8u, 12u, 16u}) {
    EXPECT_EQ(view.Field<uint32_t>(offset), 0xA5A5A5A5u) << "word at " << offset;
  }
  view.Destroy(1);
}

// The destructor as the host calls it, watched from the allocator.
class Destructor : public AtEveryAlignment {};
VX_AT_EVERY_ALIGNMENT(Destructor);

TEST_P(Destructor, ReturnsTheObjectAndFreesOnlyWithBitZero) {
  FakeHost host;
  for (uint32_t flags : {0u, 2u, 1u, 3u, 0xFFFFFFFFu}) {
    QVEffect* effect = LoadEffect(Callback(), 1, nullptr);
    ASSERT_NE(effect, nullptr);
    // The allocation starts at the lifetime record in front of the object.
    const WatchedRelease watched(AllocationOf(effect));
    EXPECT_EQ(host.Adopt(effect).Destroy(flags), Word(effect)) << "flags " << flags;
    EXPECT_EQ(watched.releases(), (flags & 1u) != 0 ? 1 : 0) << "flags " << flags;
  }
  EXPECT_EQ(host.Codes(), std::vector<int32_t>{}) << "the destructor sent messages";
}

}  // namespace
