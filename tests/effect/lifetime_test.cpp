// The allocator's side of an object destroyed inside a host handler: with
// flags 1 its memory goes back exactly as the outermost call into it
// returns, never before and never twice, and nothing touches it afterwards.
// This program links the effect's code and the dialog template itself and
// watches the allocator: a released block is filled with poison and kept.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "plugin/effect_lifetime.h"
#include "plugin/plug_in.h"
#include "tests/support/allocation_watch.h"
#include "tests/support/dialog_world.h"
#include "tests/support/teardown_cases.h"

#include "plugin/module.h"

extern "C" QVEffect* __stdcall LoadEffect(HostCallback, int32_t, HWND);

namespace {

HostCallback Callback() { return reinterpret_cast<HostCallback>(&FakeHost::Callback); }

// Template 101 is linked into this program, so its effects get dialogs.
QVEffect* LoadWithDialog(HWND parent) {
  moduleHandle = GetModuleHandleA(nullptr);
  return LoadEffect(Callback(), 0, parent);
}

// The object's block, watched: released, it keeps what the object held then
// (atRelease) and holds poison from then on, the lifetime record in front
// of the object included.
class Watched {
 public:
  Watched(QVEffect* effect, size_t objectBytes, HWND dialog)
      : block_(static_cast<const uint8_t*>(AllocationOf(effect))),
        front_(static_cast<size_t>(reinterpret_cast<uint8_t*>(effect) - block_)),
        objectBytes_(objectBytes),
        poison_(Decoy(dialog, 0x5E)),
        release_(block_, [this](uint8_t* block) {
          std::memcpy(atRelease_.data(), block + front_, objectBytes_);
          std::memset(block, kFrontPoison, front_);
          std::memcpy(block + front_, poison_.data(), objectBytes_);
        }) {}

  int releases() const { return release_.releases(); }
  const ObjectBytes& atRelease() const { return atRelease_; }

  // "" when the released block still holds exactly the poison.
  std::string PoisonDiff() const {
    for (size_t i = 0; i < front_; ++i) {
      if (block_[i] != kFrontPoison) return "lifetime byte " + std::to_string(i) + " written";
    }
    ObjectBytes now = poison_;
    std::memcpy(now.data(), block_ + front_, objectBytes_);
    return ObjectDiff(now, poison_);
  }

 private:
  static constexpr uint8_t kFrontPoison = 0xFE;
  const uint8_t* block_;
  size_t front_;
  size_t objectBytes_;
  ObjectBytes poison_;
  ObjectBytes atRelease_{};
  WatchedRelease release_;
};

class ReleasedWithTheOutermostCall : public ::testing::TestWithParam<size_t> {
 protected:
  FakeHost host;
  HostWindow parent;
};

TEST_P(ReleasedWithTheOutermostCall, InEachHandler) {
  const HostCallingOperation op = HostCallingOperations()[GetParam()];
  for (size_t at = 0; at < op.sends.size(); ++at) {
    for (uint32_t flags : {0u, 1u}) {
      const std::string what = DescribeCut(op, at, flags);
      QVEffect* object = LoadWithDialog(parent.handle());
      ASSERT_NE(object, nullptr);
      const Effect effect = host.Adopt(object);
      const HWND dialog = effect.dialog();
      ASSERT_TRUE(IsWindow(dialog)) << what << ": no dialog from the linked template";
      const Watched watched(object, effect_field::kObjectBytes, dialog);
      const ObjectBytes decoy = Decoy(dialog);
      int releasedInHandler = -1;
      host.Clear();
      host.onMessage = [&](void* from, int32_t code, int32_t, int32_t) {
        if (releasedInHandler >= 0 || from != object || code != op.sends[at]) return;
        Effect(from).Destroy(flags);
        releasedInHandler = watched.releases();
        // Safe either way: a released block is kept by this allocator.
        std::memcpy(from, decoy.data(), decoy.size());
      };
      op.run(host, effect);
      host.onMessage = nullptr;

      EXPECT_EQ(releasedInHandler, 0) << what << ": released inside the handler";
      EXPECT_EQ(watched.releases(), flags == 1 ? 1 : 0) << what << ": releases once it returned";
      const std::vector<int32_t> upTo(op.sends.begin(),
                                      op.sends.begin() + static_cast<ptrdiff_t>(at) + 1);
      EXPECT_EQ(host.Codes(), upTo) << what << ": came " << Describe(host.Codes());
      if (flags == 1) {
        EXPECT_EQ(ObjectDiff(watched.atRelease(), decoy), "")
            << what << ": written between destruction and release";
        EXPECT_EQ(watched.PoisonDiff(), "") << what << ": written after release";
      } else {
        EXPECT_EQ(ObjectDiff(BytesOf(object), decoy), "")
            << what << ": the dead object was written";
      }
      DestroyWindow(dialog);
    }
  }
}

VX_FOR_EACH_HOST_CALLING_OPERATION(ReleasedWithTheOutermostCall);

// Destroyed inside an operation the host runs inside another's handler: the
// memory stays until the outer one returns.
TEST(ReleasedWithTheOutermostCallOfSeveral, NestedOperations) {
  FakeHost host;
  HostWindow parent;
  QVEffect* object = LoadWithDialog(parent.handle());
  ASSERT_NE(object, nullptr);
  const Effect effect = host.Adopt(object);
  const Watched watched(object, effect_field::kObjectBytes, effect.dialog());
  int releasedAfterInner = -1;
  host.onMessage = [&](void* from, int32_t code, int32_t, int32_t) {
    if (code == MessageChannelChanging) {
      effect.Call(SlotSaveState);  // destroyed in its 13
      releasedAfterInner = watched.releases();
    } else if (code == MessageSaveState) {
      Effect(from).Destroy(1);
    }
  };
  effect.SetChannel(2);
  host.onMessage = nullptr;
  EXPECT_EQ(releasedAfterInner, 0) << "released when the inner operation returned";
  EXPECT_EQ(watched.releases(), 1) << "releases once the outer one returned";
  EXPECT_EQ(host.Codes(), (std::vector<int32_t>{MessageChannelChanging, MessageSaveState}))
      << "came " << Describe(host.Codes());
  EXPECT_EQ(watched.PoisonDiff(), "") << "written after release";
  DestroyWindow(effect.dialog());
}

// The base class's bodies that call the host end the same way.
TEST(ReleasedWithTheOutermostCallOfSeveral, BaseBodies) {
  FakeHost host;
  host.readChannel = false;
  const struct {
    EffectSlot slot;
    std::vector<uint32_t> args;
    int32_t code;
  } cases[] = {
      {SlotForward2, {5, 6}, MessageForward2},
      {SlotForward3, {5, 6}, MessageForward3},
      {SlotSignal129, {}, MessageSignal129},
      {SlotSignal130, {}, MessageSignal130},
  };
  for (const auto& c : cases) {
    QVEffect* base = new QVEffect(Callback(), 0, nullptr);
    host.Adopt(base);
    const Watched watched(base, sizeof(QVEffect), nullptr);
    int releasedInHandler = -1;
    host.Clear();
    host.onMessage = [&](void* from, int32_t, int32_t, int32_t) {
      Effect(from).Destroy(1);
      releasedInHandler = watched.releases();
    };
    Effect(base).Call(c.slot, c.args);
    host.onMessage = nullptr;
    EXPECT_EQ(releasedInHandler, 0) << "slot " << c.slot << ": released inside the handler";
    EXPECT_EQ(watched.releases(), 1) << "slot " << c.slot;
    EXPECT_EQ(host.Codes(), std::vector<int32_t>{c.code}) << "slot " << c.slot;
    EXPECT_EQ(watched.PoisonDiff(), "") << "slot " << c.slot << ": written after release";
  }
}

// Outside any operation the destructor releases at once.
TEST(ReleasedWithTheOutermostCallOfSeveral, OutsideAnyCallAtOnce) {
  FakeHost host;
  QVEffect* object = LoadWithDialog(nullptr);
  ASSERT_NE(object, nullptr);
  const Watched watched(object, effect_field::kObjectBytes, nullptr);
  EXPECT_EQ(host.Adopt(object).Destroy(1), Word(object));
  EXPECT_EQ(watched.releases(), 1);
}

}  // namespace
