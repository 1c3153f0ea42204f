// The channel parameter: registration, set and get by id, saved state, and
// the change sequence every accepted change sends.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "tests/support/fake_host.h"
#include "tests/support/frames.h"
#include "tests/support/guarded_pages.h"

namespace {

class Parameter : public EffectTest {
 protected:
  // Moves the channel from red to `to` and forgets the messages.
  void StartFrom(int32_t to) {
    effect.SetChannel(to);
    ASSERT_EQ(effect.channel(), to);
    host.Clear();
  }
  int32_t Get(int32_t id, int32_t preset = 0x7777) {
    int32_t out = preset;
    EXPECT_EQ(effect.Call(SlotGetParameter, {Word(id), Word(&out)}), 0u) << "GetParameter result";
    return out;
  }
};
VX_AT_EVERY_ALIGNMENT(Parameter);

TEST_P(Parameter, AcceptedChangeSendsTheSequenceAroundOneStore) {
  effect.SetChannel(2);
  const auto messages = host.Messages();
  ASSERT_EQ(CodesOf(messages), kChangeSequence) << "came " << Describe(CodesOf(messages));
  // The store lies between 131 and 132.
  EXPECT_EQ(messages[0].channelDuringCall, 0) << "channel during 131";
  EXPECT_EQ(messages[1].channelDuringCall, 2) << "channel during 132";
  EXPECT_EQ(messages[2].channelDuringCall, 2) << "channel during 29";
  const int32_t ab[3][2] = {{0, 0}, {0, 0}, {1, 0}};
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(messages[i].a, ab[i][0]) << "a of " << messages[i].code;
    EXPECT_EQ(messages[i].b, ab[i][1]) << "b of " << messages[i].code;
    EXPECT_EQ(messages[i].effect, effect.object());
  }
  EXPECT_EQ(effect.channel(), 2);
}

TEST_P(Parameter, RefusedValuesChangeNothing) {
  for (int32_t start : {0, 1, 2}) {
    StartFrom(start);
    for (int32_t v : {start, -1, 3, 4, INT32_MIN, INT32_MAX, static_cast<int32_t>(0x80000000)}) {
      effect.SetChannel(v);
      EXPECT_EQ(host.Codes(), std::vector<int32_t>{}) << "from " << start << " value " << v;
      EXPECT_EQ(effect.channel(), start) << "from " << start << " value " << v;
    }
  }
}

TEST_P(Parameter, EveryPairOfChannels) {
  for (int32_t from : {0, 1, 2}) {
    for (int32_t to : {0, 1, 2}) {
      StartFrom(from);
      effect.SetChannel(to);
      const std::vector<int32_t> expected = from == to ? std::vector<int32_t>{} : kChangeSequence;
      EXPECT_EQ(host.Codes(), expected) << from << " -> " << to;
      EXPECT_EQ(effect.channel(), to);
      EXPECT_EQ(Get(1), to);
    }
  }
}

// For any id but 1 the value pointer must not even be read: it points into
// a page that faults on access.
TEST_P(Parameter, OtherIdsDoNotReadTheValue) {
  GuardedPages pages(4);
  ASSERT_TRUE(pages.guarded());
  auto* page = reinterpret_cast<int32_t*>(pages.end());  // the no-access page after them
  for (int32_t id : {0, 2, -1, 0x101}) {
    effect.Call(SlotSetParameter, {Word(id), Word(page), 0});
    int32_t out = 0x5555;
    EXPECT_EQ(effect.Call(SlotGetParameter, {Word(id), Word(&out)}), 0u);
    EXPECT_EQ(out, 0x5555) << "GetParameter wrote for id " << id;
  }
  EXPECT_EQ(host.Codes(), std::vector<int32_t>{});
  EXPECT_EQ(effect.channel(), 0);
}

TEST_P(Parameter, ThirdArgumentOfSetParameterIsIgnored) {
  int32_t value = 1;
  effect.Call(SlotSetParameter, {Word(kChannelParameterId), Word(&value), 0xFFFFFFFF});
  EXPECT_EQ(effect.channel(), 1);
  EXPECT_EQ(host.Codes(), kChangeSequence);
}

TEST_P(Parameter, SaveStateSendsAFourByteCopy) {
  for (int32_t channel : {0, 1, 2}) {
    StartFrom(channel);
    // The host scribbles through b: that is its own copy.
    host.onMessage = [](void*, int32_t code, int32_t, int32_t b) {
      if (code == MessageSaveState) *static_cast<int32_t*>(AddressFrom(b)) = 1;
    };
    effect.Call(SlotSaveState);
    host.onMessage = nullptr;
    const auto messages = host.Messages();
    ASSERT_EQ(CodesOf(messages), std::vector<int32_t>{MessageSaveState})
        << Describe(CodesOf(messages));
    EXPECT_EQ(messages[0].a, 4);
    ASSERT_EQ(messages[0].data.size(), 4u);
    int32_t saved;
    std::memcpy(&saved, messages[0].data.data(), 4);
    EXPECT_EQ(saved, channel);
    EXPECT_EQ(effect.channel(), channel) << "writing through b changed the channel";
  }
}

TEST_P(Parameter, LoadStateRunsTheSequenceOnlyForAnAcceptedValue) {
  struct Case {
    int32_t start;
    std::optional<int32_t> written;  // none: the host writes nothing
    std::vector<int32_t> codes;
    int32_t after;
  } cases[] = {
      {1, std::nullopt, ThenChange({MessageLoadState}), 0},
      {2, std::nullopt, ThenChange({MessageLoadState}), 0},
      {0, std::nullopt, {MessageLoadState}, 0},
      {0, 3, {MessageLoadState}, 0},
      {1, -1, {MessageLoadState}, 1},
      {1, INT32_MIN, {MessageLoadState}, 1},
      {0, 2, ThenChange({MessageLoadState}), 2},
      {2, 2, {MessageLoadState}, 2},
      {2, 1, ThenChange({MessageLoadState}), 1},
  };
  for (const Case& c : cases) {
    StartFrom(c.start);
    host.stateToRestore = c.written;
    effect.Call(SlotLoadState);
    host.stateToRestore.reset();
    const auto messages = host.Messages();
    const std::string what = "from " + std::to_string(c.start) + " writing " +
                             (c.written ? std::to_string(*c.written) : "nothing");
    EXPECT_EQ(CodesOf(messages), c.codes) << what << ": came " << Describe(CodesOf(messages));
    EXPECT_EQ(effect.channel(), c.after) << what;
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages[0].a, 4) << what;
    ASSERT_EQ(messages[0].data.size(), 4u);
    EXPECT_EQ(messages[0].data, std::vector<uint8_t>(4, 0)) << what << ": b not preset to 0";
  }
}

// Every byte of the records, checked while the host holds them.
TEST_P(Parameter, RegisterParametersRecords) {
  bool seen = false;
  const void* object = effect.object();
  host.onMessage = [&](void* from, int32_t code, int32_t a, int32_t b) {
    if (code != MessageRegisterParameters) return;
    seen = true;
    EXPECT_EQ(from, object);
    EXPECT_EQ(a, 0);
    const auto* d = static_cast<const uint8_t*>(AddressFrom(b));
    EXPECT_EQ(std::memcmp(d, "Vexelc", 6), 0) << "name";
    const size_t hostByte = offsetof(ParameterDescriptor, hostByte);
    for (size_t i = 6; i < hostByte; ++i) ASSERT_EQ(d[i], 0) << "descriptor byte " << i;
    EXPECT_EQ(d[hostByte], 1);
    for (size_t i = hostByte + 1; i < offsetof(ParameterDescriptor, hostWord284); ++i) {
      EXPECT_EQ(d[i], 0) << "descriptor byte " << i;
    }
    int32_t words[3];
    std::memcpy(words, d + offsetof(ParameterDescriptor, hostWord284), sizeof words);
    EXPECT_EQ(words[0], 4);
    EXPECT_EQ(words[1], 4);
    EXPECT_EQ(words[2], 1);
    int32_t listAddress;
    std::memcpy(&listAddress, d + offsetof(ParameterDescriptor, choiceList), 4);
    const auto* list = static_cast<const uint8_t*>(AddressFrom(listAddress));
    int32_t listWords[3];
    std::memcpy(listWords, list, sizeof listWords);
    EXPECT_EQ(listWords[0], 2);
    EXPECT_EQ(listWords[1], 16);
    EXPECT_EQ(listWords[2], 3);
    int32_t choicesAddress;
    std::memcpy(&choicesAddress, list + offsetof(ParameterChoiceList, choices), 4);
    const auto* choices = static_cast<const uint8_t*>(AddressFrom(choicesAddress));
    struct Expected {
      const char* label;
      size_t fieldOffset;
      int32_t value;
    } expected[] = {{"Blue", 8, 2}, {"Green", 4, 1}, {"Red", 0, 0}};
    for (size_t i = 0; i < 3; ++i) {
      const uint8_t* choice = choices + sizeof(ParameterChoice) * i;
      EXPECT_EQ(std::memcmp(choice, expected[i].label, std::strlen(expected[i].label) + 1), 0)
          << "label of choice " << i;
      int32_t valueAddress;
      std::memcpy(&valueAddress, choice + offsetof(ParameterChoice, value), 4);
      EXPECT_EQ(valueAddress, AddressWord(static_cast<const uint8_t*>(object) +
                                          effect_field::kChoiceValues + expected[i].fieldOffset))
          << "value pointer of " << expected[i].label;
      int32_t value;
      std::memcpy(&value, AddressFrom(valueAddress), 4);
      EXPECT_EQ(value, expected[i].value) << expected[i].label;
    }
  };
  effect.Call(SlotRegisterParameters);
  host.onMessage = nullptr;
  EXPECT_TRUE(seen);
  EXPECT_EQ(host.Codes(), std::vector<int32_t>{MessageRegisterParameters});
  // Registration reads the channel, never changes it.
  EXPECT_EQ(effect.channel(), 0);
}

TEST_P(Parameter, FramesFollowTheChannel) {
  Frame input(8, 2, 3, 24, 0);
  input.FillPattern(21);
  for (int32_t channel : {1, 2, 0, 2, 1}) {
    effect.SetChannel(channel);
    Frame output(8, 2, 3, 24, 0xEE);
    effect.Process(input.descriptor(), output.descriptor());
    for (size_t i = 0; i < output.size(); ++i) {
      const bool kept = static_cast<int32_t>(i % 3) == 2 - channel;
      ASSERT_EQ(output.data()[i], kept ? input.data()[i] : 0)
          << "channel " << channel << " byte " << i;
    }
  }
}

// Frames run on four threads while a fifth flips the channel: each frame
// comes out wholly under one mask.
TEST(ParameterConcurrency, EveryFrameIsOneChannelsMask) {
  FakeHost host;
  PluginLibrary plugin{host};
  std::atomic<bool> stop{false};
  std::atomic<void*> object{nullptr};
  std::atomic<long> frames{0};
  std::atomic<long> mixed{0};

  // The effect is made on the flipping thread, which owns its dialog: the
  // button update then never waits on another thread's message loop.
  std::thread flipper([&] {
    Effect effect = plugin.LoadEffect();
    object = effect.object();
    for (int i = 0; i < 6000 || frames.load() < 400; ++i) effect.SetChannel(i % 3);
    stop = true;
  });
  while (object.load() == nullptr) Sleep(1);
  const Effect effect(object.load());

  std::vector<std::thread> workers;
  for (int t = 0; t < 4; ++t) {
    workers.emplace_back([&, t] {
      Frame input(64, 16, 3, 192, 0xFF);  // every byte set: the output shows the mask
      Frame output(64, 16, 3, 192, 0x00);
      while (!stop) {
        effect.Process(input.descriptor(), output.descriptor(), static_cast<uint32_t>(t));
        const uint8_t* p = output.data();
        const uint8_t first[3] = {p[0], p[1], p[2]};
        const int ones = (first[0] != 0) + (first[1] != 0) + (first[2] != 0);
        bool whole = ones == 1;
        for (size_t i = 3; whole && i < output.size(); ++i) whole = p[i] == first[i % 3];
        if (!whole) ++mixed;
        ++frames;
      }
    });
  }
  flipper.join();
  for (auto& w : workers) w.join();
  EXPECT_EQ(mixed.load(), 0) << "of " << frames.load() << " frames";
  effect.Destroy(1);
}

}  // namespace
