// The exports, the object the host receives and the operations that keep
// their default bodies, all through raw addresses as the host calls them.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/support/fake_host.h"

namespace {

class Exports : public AtEveryAlignment {};
VX_AT_EVERY_ALIGNMENT(Exports);

// The loader finds each export by name and refuses it unless it is also
// the export of its ordinal (LoadEffect 1, GetInfoEffect 2).
TEST_P(Exports, ByNameAndByOrdinal) {
  PluginModule module;
  std::string problem;
  ASSERT_TRUE(module.Open(PluginLibrary::Path(), &problem)) << problem;
  EXPECT_NE(module.loadEffect(), nullptr);
  EXPECT_NE(module.getInfoEffect(), nullptr);
}

TEST_P(Exports, GetInfoEffectWritesExactlyTheStatedBytes) {
  PluginLibrary plugin;
  char name[16];
  std::memset(name, 0xFF, sizeof name);
  int32_t kind = -1;
  uint32_t info[6];
  std::memset(info, 0xFF, sizeof info);
  plugin.GetInfoEffect(name, &kind, info);

  EXPECT_EQ(std::memcmp(name, "Vexelchroma", 12), 0) << "name bytes 0-11";
  for (int i = 12; i < 16; ++i) EXPECT_EQ(static_cast<uint8_t>(name[i]), 0xFF) << "name byte " << i;
  EXPECT_EQ(kind, kEffectKind);
  uint32_t expected[6];
  std::memset(expected, 0xFF, sizeof expected);  // words the effect leaves alone
  for (const InfoWord& word : kEffectInfoWords) expected[word.index] = word.value;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(info[i], expected[i]) << "info word " << i;
}

TEST_P(Exports, GetInfoEffectWithoutInfo) {
  PluginLibrary plugin;
  char name[12] = {};
  int32_t kind = 0;
  plugin.GetInfoEffect(name, &kind, nullptr);
  EXPECT_STREQ(name, "Vexelchroma");
  EXPECT_EQ(kind, kEffectKind);
}

class EffectObject : public AtEveryAlignment {
 protected:
  FakeHost host;
  PluginLibrary plugin{host};
};
VX_AT_EVERY_ALIGNMENT(EffectObject);

TEST_P(EffectObject, FieldsAsTheHostReadsThem) {
  HWND parent =
      CreateWindowA("STATIC", "parent", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
  Effect effect = plugin.LoadEffect(0x12345678, parent);
  ASSERT_NE(effect.object(), nullptr);

  // The table lies in the DLL's image.
  MEMORY_BASIC_INFORMATION region;
  const void* table = effect.Field<const void*>(0);
  ASSERT_NE(VirtualQuery(table, &region, sizeof region), 0u);
  EXPECT_EQ(region.AllocationBase, static_cast<void*>(plugin.module()));
  for (size_t slot = 0; slot < SlotCount; ++slot) {
    ASSERT_NE(VirtualQuery(effect.Entry(slot), &region, sizeof region), 0u);
    EXPECT_EQ(region.AllocationBase, static_cast<void*>(plugin.module())) << "slot " << slot;
  }

  EXPECT_EQ(effect.Field<const void*>(effect_field::kHostCallback),
            reinterpret_cast<const void*>(&FakeHost::Callback));
  EXPECT_EQ(effect.Field<uint8_t>(effect_field::kHostByte), 0);
  EXPECT_EQ(effect.Field<int32_t>(effect_field::kHostContext), 0x12345678);
  EXPECT_EQ(effect.Field<uint32_t>(effect_field::kZeroWords), 0u);
  EXPECT_EQ(effect.Field<uint32_t>(effect_field::kZeroWords + 4), 0u);
  EXPECT_EQ(effect.Field<HWND>(effect_field::kParentWindow), parent);
  EXPECT_EQ(effect.Field<uint32_t>(effect_field::kWordTwo), 2u);
  EXPECT_EQ(effect.channel(), 0);
  EXPECT_EQ(effect.Field<int32_t>(effect_field::kChoiceValues + 0), 0);
  EXPECT_EQ(effect.Field<int32_t>(effect_field::kChoiceValues + 4), 1);
  EXPECT_EQ(effect.Field<int32_t>(effect_field::kChoiceValues + 8), 2);
  EXPECT_EQ(host.Codes(), std::vector<int32_t>{}) << "LoadEffect sent messages";
  EXPECT_EQ(reinterpret_cast<HWND>(effect.Call(SlotGetWindow)), effect.dialog());

  effect.Destroy(1);
  DestroyWindow(parent);
}

TEST_P(EffectObject, GetNameWritesTwelveBytes) {
  Effect effect = plugin.LoadEffect();
  char name[16];
  std::memset(name, 0xFF, sizeof name);
  effect.Call(SlotGetName, {Word(name)});
  EXPECT_EQ(std::memcmp(name, "Vexelchroma", 12), 0);
  for (int i = 12; i < 16; ++i) EXPECT_EQ(static_cast<uint8_t>(name[i]), 0xFF) << "byte " << i;
  effect.Destroy(1);
}

TEST_P(EffectObject, InheritedBodiesAnswerAndStaySilent) {
  Effect effect = plugin.LoadEffect();
  struct Case {
    size_t slot;
    std::vector<uint32_t> args;
    bool checkResult;
    uint32_t result;
    // clang-format off
  } cases[] = {
      {SlotReservedA, {}, false, 0},
      {SlotReservedB, {}, false, 0},
      {SlotReservedC, {7}, true, 0},
      {SlotReservedD, {1, 2, 3, 4, 5, 6, 7}, true, 1},
      {SlotReservedE, {1, 2}, true, 1},
      {SlotReservedF, {1, 2}, false, 0},
      {SlotReservedG, {1, 2}, false, 0},
      {SlotReservedH, {1, 2, 3}, false, 0},
      {SlotReservedI, {1, 2, 3}, true, 0},
      {SlotReservedJ, {1, 2, 3, 4}, true, 0},
  };
  // clang-format on
  for (const Case& c : cases) {
    std::vector<uint32_t> words{Word(effect.object())};
    words.insert(words.end(), c.args.begin(), c.args.end());
    const uint32_t result = CallStdcall(effect.Entry(c.slot), words);
    if (c.checkResult) {
      EXPECT_EQ(result, c.result) << "slot " << c.slot;
    }
  }
  EXPECT_EQ(host.Codes(), std::vector<int32_t>{});
  effect.Destroy(1);
}

TEST_P(EffectObject, SignalsAndForwardsReachTheHost) {
  Effect effect = plugin.LoadEffect();
  host.SetAnswer(MessageSignal129, 0x1290);
  host.SetAnswer(MessageSignal130, 0x1300);
  struct Case {
    size_t slot;
    std::vector<uint32_t> args;
    int32_t code;
    int32_t answer;
  } cases[] = {
      {SlotSignal129, {}, MessageSignal129, 0x1290},
      {SlotSignal130, {}, MessageSignal130, 0x1300},
      {SlotForward2, {5, 6}, MessageSignal129, 0x1290},  // the words are dropped
      {SlotForward3, {5, 6}, MessageSignal130, 0x1300},
  };
  for (const Case& c : cases) {
    host.Clear();
    EXPECT_EQ(static_cast<int32_t>(effect.Call(c.slot, c.args)), c.answer) << "slot " << c.slot;
    const auto messages = host.Messages();
    ASSERT_EQ(messages.size(), 1u) << "slot " << c.slot << " sent " << Describe(CodesOf(messages));
    EXPECT_EQ(messages[0].code, c.code);
    EXPECT_EQ(messages[0].a, 0);
    EXPECT_EQ(messages[0].b, 0);
    EXPECT_EQ(messages[0].effect, effect.object());
  }
  effect.Destroy(1);
}

// Whether the memory goes back is checked in internals_test, which sees the
// free; here the built DLL's own destructor answers.
TEST_P(EffectObject, DestroyReturnsTheObjectAndSendsNothing) {
  for (uint32_t flags : {0u, 1u, 3u, 0xFFFFFFFFu}) {
    Effect effect = plugin.LoadEffect();
    EXPECT_EQ(effect.Destroy(flags), Word(effect.object())) << "flags " << flags;
  }  // flags 0 leaves one object's memory behind for the program's life
  EXPECT_EQ(host.Codes(), std::vector<int32_t>{}) << "the destructor sent messages";
}

TEST_P(EffectObject, CallbackIsReadFromTheObjectForEveryMessage) {
  Effect effect = plugin.LoadEffect();
  static int calls;
  calls = 0;
  struct Other {
    static int32_t __stdcall Callback(void*, int32_t, int32_t, int32_t) {
      ++calls;
      return 77;
    }
  };
  auto* callbackField = reinterpret_cast<void**>(static_cast<uint8_t*>(effect.object()) +
                                                 effect_field::kHostCallback);
  *callbackField = reinterpret_cast<void*>(&Other::Callback);
  EXPECT_EQ(effect.Call(SlotSignal129), 77u);
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(host.Codes(), std::vector<int32_t>{});
  effect.Destroy(1);
}

}  // namespace
