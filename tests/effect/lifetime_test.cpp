// The allocator's side of an object destroyed inside a host handler: with
// flags 1 its memory goes back exactly as the outermost call into it
// returns, never before and never twice, and nothing touches it afterwards.
// This program links the effect's code and the dialog template itself and
// replaces the global allocator: a released block is filled with poison and
// kept, so any late use shows instead of landing in someone else's memory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "dialog_world.h"
#include "plugin/effect_lifetime.h"
#include "plugin/plug_in.h"
#include "teardown_cases.h"

#include "plugin/module.h"

extern "C" QVEffect* __stdcall LoadEffect(HostCallback, int32_t, HWND);

#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
// The one block whose release is watched: where the object starts in it, how
// big the object is, what it held when released and the poison put there.
uint8_t* g_watched = nullptr;
size_t g_front = 0;
size_t g_objectBytes = 0;
int g_releases = 0;
ObjectBytes g_atRelease{};
ObjectBytes g_poison{};
constexpr uint8_t kFrontPoison = 0xFE;
}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return std::malloc(size ? size : 1);
}
void* operator new(std::size_t size) {
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  if (p != nullptr && p == g_watched) {
    ++g_releases;
    std::memcpy(g_atRelease.data(), g_watched + g_front, g_objectBytes);
    std::memset(g_watched, kFrontPoison, g_front);
    std::memcpy(g_watched + g_front, g_poison.data(), g_objectBytes);
    return;  // kept until the test is done with it
  }
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

namespace {

HostCallback Callback() { return reinterpret_cast<HostCallback>(&FakeHost::Callback); }

// Template 101 is linked into this program, so its effects get dialogs.
QVEffect* LoadWithDialog(HWND parent) {
  moduleHandle = GetModuleHandleA(nullptr);
  return LoadEffect(Callback(), 0, parent);
}

class Watched {
 public:
  Watched(QVEffect* effect, size_t objectBytes, HWND dialog) : effect_(effect) {
    g_watched = static_cast<uint8_t*>(const_cast<void*>(AllocationOf(effect)));
    g_front = static_cast<size_t>(reinterpret_cast<uint8_t*>(effect) - g_watched);
    g_objectBytes = objectBytes;
    g_releases = 0;
    g_atRelease.fill(0);
    g_poison = Decoy(dialog, 0x5E);
  }
  ~Watched() {
    std::free(g_watched);
    g_watched = nullptr;
  }
  Watched(const Watched&) = delete;
  Watched& operator=(const Watched&) = delete;

  // "" when the released block still holds exactly the poison.
  std::string PoisonDiff() const {
    for (size_t i = 0; i < g_front; ++i) {
      if (g_watched[i] != kFrontPoison) return "lifetime byte " + std::to_string(i) + " written";
    }
    ObjectBytes now = g_poison;
    std::memcpy(now.data(), effect_, g_objectBytes);
    return ObjectDiff(now, g_poison);
  }

 private:
  QVEffect* effect_;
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
      const Watched watched(object, kObjectBytes, dialog);
      const ObjectBytes decoy = Decoy(dialog);
      int releasedInHandler = -1;
      host.Clear();
      host.onMessage = [&](void* from, int32_t code, int32_t, int32_t) {
        if (releasedInHandler >= 0 || from != object || code != op.sends[at]) return;
        Effect(from).Destroy(flags);
        releasedInHandler = g_releases;
        // Safe either way: a released block is kept by this allocator.
        std::memcpy(from, decoy.data(), decoy.size());
      };
      op.run(host, effect);
      host.onMessage = nullptr;

      EXPECT_EQ(releasedInHandler, 0) << what << ": released inside the handler";
      EXPECT_EQ(g_releases, flags == 1 ? 1 : 0) << what << ": releases once it returned";
      const std::vector<int32_t> upTo(op.sends.begin(),
                                      op.sends.begin() + static_cast<ptrdiff_t>(at) + 1);
      EXPECT_EQ(host.Codes(), upTo) << what << ": came " << Describe(host.Codes());
      if (flags == 1) {
        EXPECT_EQ(ObjectDiff(g_atRelease, decoy), "")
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
  const Watched watched(object, kObjectBytes, effect.dialog());
  int releasedAfterInner = -1;
  host.onMessage = [&](void* from, int32_t code, int32_t, int32_t) {
    if (code == MessageChannelChanging) {
      effect.Call(SlotSaveState);  // destroyed in its 13
      releasedAfterInner = g_releases;
    } else if (code == MessageSaveState) {
      Effect(from).Destroy(1);
    }
  };
  effect.SetChannel(2);
  host.onMessage = nullptr;
  EXPECT_EQ(releasedAfterInner, 0) << "released when the inner operation returned";
  EXPECT_EQ(g_releases, 1) << "releases once the outer one returned";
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
      releasedInHandler = g_releases;
    };
    Effect(base).Call(c.slot, c.args);
    host.onMessage = nullptr;
    EXPECT_EQ(releasedInHandler, 0) << "slot " << c.slot << ": released inside the handler";
    EXPECT_EQ(g_releases, 1) << "slot " << c.slot;
    EXPECT_EQ(host.Codes(), std::vector<int32_t>{c.code}) << "slot " << c.slot;
    EXPECT_EQ(watched.PoisonDiff(), "") << "slot " << c.slot << ": written after release";
  }
}

// Outside any operation the destructor releases at once, as before.
TEST(ReleasedWithTheOutermostCallOfSeveral, OutsideAnyCallAtOnce) {
  FakeHost host;
  QVEffect* object = LoadWithDialog(nullptr);
  ASSERT_NE(object, nullptr);
  const Watched watched(object, kObjectBytes, nullptr);
  EXPECT_EQ(host.Adopt(object).Destroy(1), Word(object));
  EXPECT_EQ(g_releases, 1);
}

}  // namespace
