// The fake host keeps each effect's messages apart and fails a test when a
// message comes from the wrong object. Hand-made objects stand in for
// effects here: their one entry sends as whatever object they are told.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include "tests/support/fake_host.h"

namespace {

struct FakeObject {
  const void* const* table;
  HostCallback callback;  // at word 1, as in an effect
  void* sendsAs;
};

int32_t __stdcall SendSignal(FakeObject* self) {
  return self->callback(static_cast<QVEffect*>(self->sendsAs), MessageSignal129, 0, 0);
}

const void* const kTable[kEffectTableEntries] = {nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 nullptr,
                                                 reinterpret_cast<const void*>(&SendSignal)};
static_assert(SlotSignal129 == 6);

class Objects : public ::testing::Test {
 protected:
  void SetUp() override { host.readChannel = false; }
  FakeObject Make() {
    return {kTable, reinterpret_cast<HostCallback>(&FakeHost::Callback), nullptr};
  }
  FakeHost host;
};

TEST_F(Objects, MessagesAreKeptPerEffect) {
  FakeObject first = Make(), second = Make();
  first.sendsAs = &first;
  second.sendsAs = &second;
  const Effect a = host.Adopt(&first), b = host.Adopt(&second);
  host.SetAnswer(MessageSignal129, 55);
  EXPECT_EQ(a.Call(SlotSignal129), 55u);
  b.Call(SlotSignal129);
  a.Call(SlotSignal129);
  EXPECT_EQ(host.Codes(a), (std::vector<int32_t>{MessageSignal129, MessageSignal129}));
  EXPECT_EQ(host.Codes(b), (std::vector<int32_t>{MessageSignal129}));
  const auto all = host.Messages();
  ASSERT_EQ(all.size(), 3u);
  EXPECT_EQ(all[0].effect, &first);
  EXPECT_EQ(all[1].effect, &second);
  EXPECT_EQ(all[2].effect, &first);
}

TEST_F(Objects, EachHostHearsOnlyItsOwnEffects) {
  FakeHost other;
  other.readChannel = false;
  FakeObject mine = Make(), theirs = Make();
  mine.sendsAs = &mine;
  theirs.sendsAs = &theirs;
  host.Adopt(&mine).Call(SlotSignal129);
  other.Adopt(&theirs).Call(SlotSignal129);
  ASSERT_EQ(host.Messages().size(), 1u);
  EXPECT_EQ(host.Messages()[0].effect, &mine);
  ASSERT_EQ(other.Messages().size(), 1u);
  EXPECT_EQ(other.Messages()[0].effect, &theirs);
}

TEST_F(Objects, SendingAsAnotherEffectFails) {
  FakeObject liar = Make(), victim = Make();
  liar.sendsAs = &victim;
  const Effect effect = host.Adopt(&liar);
  host.Adopt(&victim);
  EXPECT_NONFATAL_FAILURE(effect.Call(SlotSignal129), "during a call into effect");
  // Recorded, as whom it claimed to be.
  EXPECT_EQ(host.Codes(Effect(&victim)), std::vector<int32_t>{MessageSignal129});
}

TEST_F(Objects, UnknownAndForgottenObjectsFail) {
  FakeObject stranger = Make(), gone = Make();
  stranger.sendsAs = &stranger;
  gone.sendsAs = &gone;
  EXPECT_NONFATAL_FAILURE(Effect(&stranger).Call(SlotSignal129), "no effect of a live host");
  const Effect effect = host.Adopt(&gone);
  FakeHost::Forget(&gone);
  EXPECT_NONFATAL_FAILURE(effect.Call(SlotSignal129), "no effect of a live host");
  EXPECT_EQ(host.Codes(), std::vector<int32_t>{});
}

TEST_F(Objects, OutsideAnyCallEveryKnownEffectMaySend) {
  // As from a click on its dialog: no call of the host is running.
  FakeObject object = Make();
  object.sendsAs = &object;
  host.Adopt(&object);
  SendSignal(&object);
  EXPECT_EQ(host.Codes(), std::vector<int32_t>{MessageSignal129});
  // A test that knows whose turn it is says so.
  FakeObject other = Make();
  host.Adopt(&other);
  const CallingInto calling(&other);
  EXPECT_NONFATAL_FAILURE(SendSignal(&object), "during a call into effect");
}

}  // namespace
