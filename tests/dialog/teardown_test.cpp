// The host destroys the object inside its handler of a message the object
// sent, on the same thread (it rebuilds its chain when told the channel or
// the format changed). The running operation, and every one it runs in,
// then sends nothing more and touches no byte of the object. With flags 0
// the memory stays and the test host writes a decoy over it; the release
// with flags 1 is watched by effect_lifetime_test.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/dialog_world.h"
#include "tests/support/teardown_cases.h"

namespace {

class DestroyedInAHandler : public ::testing::TestWithParam<size_t> {
 protected:
  FakeHost host;
  PluginLibrary plugin{host};
  HostWindow parent;
};

TEST_P(DestroyedInAHandler, OperationStopsCold) {
  const HostCallingOperation op = HostCallingOperations()[GetParam()];
  for (size_t at = 0; at < op.sends.size(); ++at) {
    for (uint32_t flags : {0u, 1u}) {
      const std::string what = DescribeCut(op, at, flags);
      const Effect effect = plugin.LoadEffect(0, parent.handle());
      const HWND dialog = effect.dialog();
      ASSERT_TRUE(IsWindow(dialog)) << what;
      const ObjectBytes decoy = Decoy(dialog);
      bool destroyed = false;
      host.Clear();
      host.onMessage = [&](void* from, int32_t code, int32_t, int32_t) {
        if (destroyed || from != effect.object() || code != op.sends[at]) return;
        destroyed = true;
        Effect(from).Destroy(flags);
        if (flags == 0) std::memcpy(from, decoy.data(), decoy.size());
      };
      op.run(host, effect);
      host.onMessage = nullptr;

      EXPECT_TRUE(destroyed) << what << ": the message never came";
      const std::vector<int32_t> upTo(op.sends.begin(),
                                      op.sends.begin() + static_cast<ptrdiff_t>(at) + 1);
      EXPECT_EQ(host.Codes(), upTo) << what << ": came " << Describe(host.Codes());
      EXPECT_EQ(Checked(dialog), OnlyChecked(op.buttonsAfter)) << what << ": check marks";
      EXPECT_EQ(GetWindowLongPtrA(dialog, GWLP_USERDATA), 0) << what << ": dialog still tied";
      // With flags 1 the memory is gone once the operation returned.
      if (flags == 0) {
        EXPECT_EQ(ObjectDiff(BytesOf(effect.object()), decoy), "")
            << what << ": the dead object was written";
      }
      DestroyWindow(dialog);
    }
  }
}

VX_FOR_EACH_HOST_CALLING_OPERATION(DestroyedInAHandler);

// An operation the host runs inside its handler of another: destroyed in
// the inner one, both stop.
TEST(DestroyedInANestedOperation, BothStop) {
  struct Case {
    const char* what;
    size_t outer;
    int32_t innerAt;  // the outer message in whose handler the inner one runs
    size_t inner;
    int32_t destroyAt;
    std::vector<int32_t> codes;
  };
  const auto ops = HostCallingOperations();
  const auto index = [&](const char* name) {
    for (size_t i = 0; i < ops.size(); ++i) {
      if (std::string(ops[i].name) == name) return i;
    }
    return ops.size();
  };
  const Case cases[] = {
      {"SaveState inside SetParameter's 131",
       index("SetParameter"),
       MessageChannelChanging,
       index("SaveState"),
       MessageSaveState,
       {MessageChannelChanging, MessageSaveState}},
      {"SetParameter inside LoadState's 14",
       index("LoadState"),
       14,
       index("SetParameter"),
       MessageChannelStored,
       {MessageLoadState, MessageChannelChanging, MessageChannelStored}},
      {"FormatChanged inside a click's 132",
       index("Click"),
       MessageChannelStored,
       index("FormatChanged"),
       MessageLog,
       {MessageChannelChanging, MessageChannelStored, MessageLog}},
      {"LoadState inside Forward2's 129",
       index("Forward2"),
       MessageSignal129,
       index("LoadState"),
       MessageChannelChanging,
       {MessageSignal129, MessageLoadState, MessageChannelChanging}},
  };
  FakeHost host;
  PluginLibrary plugin{host};
  HostWindow parent;
  for (const Case& c : cases) {
    for (uint32_t flags : {0u, 1u}) {
      const std::string what = std::string(c.what) + ", flags " + std::to_string(flags);
      const Effect effect = plugin.LoadEffect(0, parent.handle());
      const HWND dialog = effect.dialog();
      const ObjectBytes decoy = Decoy(dialog);
      bool nested = false;
      bool destroyed = false;
      host.Clear();
      host.onMessage = [&](void* from, int32_t code, int32_t, int32_t) {
        if (!nested && code == c.innerAt) {
          nested = true;
          ops[c.inner].run(host, effect);
        } else if (nested && !destroyed && code == c.destroyAt) {
          destroyed = true;
          Effect(from).Destroy(flags);
          if (flags == 0) std::memcpy(from, decoy.data(), decoy.size());
        }
      };
      ops[c.outer].run(host, effect);
      host.onMessage = nullptr;
      EXPECT_EQ(host.Codes(), c.codes) << what << ": came " << Describe(host.Codes());
      if (flags == 0) {
        EXPECT_EQ(ObjectDiff(BytesOf(effect.object()), decoy), "")
            << what << ": the dead object was written";
      }
      DestroyWindow(dialog);
    }
  }
}

}  // namespace
