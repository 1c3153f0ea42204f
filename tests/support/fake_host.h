// A host for tests: loads the built plug-in, creates effects through its
// exports and records every callback message with copies of what b points to.
//
// Messages are kept per effect object. Every effect belongs to one host; a
// message from an object no live host made, or sent as another effect than
// the one whose call is running on that thread, fails the test.
#pragma once

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "hostapi/host_interface.h"
#include "hostkit/plugin_module.h"
#include "tests/support/host_calls.h"

struct RecordedMessage {
  const void* effect;
  int32_t code;
  int32_t a;
  int32_t b;
  std::vector<uint8_t> data;  // what b pointed to at the call, where b is an address
  int32_t channelDuringCall;  // the effect's channel field while the host was called
  DWORD thread;
};

class Effect;

class FakeHost {
 public:
  FakeHost();
  ~FakeHost();  // its effects become unknown objects
  FakeHost(const FakeHost&) = delete;
  FakeHost& operator=(const FakeHost&) = delete;

  static int32_t __stdcall Callback(void* effect, int32_t code, int32_t a, int32_t b);

  // Makes `object` one of this host's effects, for objects a test creates
  // itself; PluginLibrary::LoadEffect adopts what it creates.
  Effect Adopt(void* object);
  // The object is gone (Effect::Destroy says so): later messages from its
  // address fail.
  static void Forget(const void* object);

  // Every effect's messages in the order they came, or one effect's.
  std::vector<RecordedMessage> Messages() const;
  std::vector<RecordedMessage> Messages(const Effect& effect) const;
  std::vector<int32_t> Codes() const;
  std::vector<int32_t> Codes(const Effect& effect) const;
  void Clear();

  // Answer to a message code; 0 when none is set.
  void SetAnswer(int32_t code, int32_t answer);
  // Off for objects smaller than the effect's, which have no channel field.
  bool readChannel = true;
  // Written through b of message 14 when set.
  std::optional<int32_t> stateToRestore;
  // Runs inside the callback, after the copy is taken; may inspect or write.
  std::function<void(void* effect, int32_t code, int32_t a, int32_t b)> onMessage;

 private:
  friend class PluginLibrary;
  int32_t Receive(void* effect, int32_t code, int32_t a, int32_t b);

  mutable std::mutex mutex_;
  std::vector<RecordedMessage> messages_;
  std::map<int32_t, int32_t> answers_;
};

// What the running thread is calling into, for the callback's check. Calls
// through Effect open one; a test opens one around anything else that should
// make `object` send (a click on its dialog, say).
class CallingInto {
 public:
  explicit CallingInto(const void* object);
  ~CallingInto();
  CallingInto(const CallingInto&) = delete;
  CallingInto& operator=(const CallingInto&) = delete;
};

// One effect object, reached only through its table.
class Effect {
 public:
  explicit Effect(void* object) : object_(object) {}
  void* object() const { return object_; }
  const void* Entry(size_t slot) const;
  // A stdcall entry with the object as first argument.
  uint32_t Call(size_t slot, const std::vector<uint32_t>& args = {}) const;
  // Slot 0; the object is forgotten by its host afterwards.
  uint32_t Destroy(uint32_t flags) const;

  template <typename T>
  T Field(size_t offset) const {
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(object_) + offset, sizeof value);
    return value;
  }
  int32_t channel() const { return Field<int32_t>(effect_field::kChannel); }
  HWND dialog() const { return Field<HWND>(effect_field::kDialogWindow); }

  void SetChannel(int32_t value) const;  // through SetParameter
  int32_t Process(FrameDescriptor* input, FrameDescriptor* output, uint32_t third = 0) const;

 private:
  void* object_;
};

// The built Vexelchroma.dll, loaded as the host loads it. Effects it creates
// belong to the host it was given.
class PluginLibrary {
 public:
  PluginLibrary();  // for the exports only: LoadEffect needs a host
  explicit PluginLibrary(FakeHost& host);
  ~PluginLibrary();
  PluginLibrary(const PluginLibrary&) = delete;
  PluginLibrary& operator=(const PluginLibrary&) = delete;
  // Null when the library did not load; the test has failed then.
  HMODULE module() const { return module_.handle(); }
  const void* loadEffectEntry() const;
  const void* getInfoEffectEntry() const;

  void GetInfoEffect(char* nameBuffer, int32_t* kind, uint32_t* info) const;
  // Null when the plug-in returns null.
  void* LoadEffectRaw(int32_t context, HWND parent) const;
  Effect LoadEffect(int32_t context = 0, HWND parent = nullptr) const;

  // Vexelchroma.dll beside the program, in whatever folder.
  static std::wstring Path();

 private:
  FakeHost* host_;
  PluginModule module_;
};

// The channel change sequence, and `first` followed by it.
inline const std::vector<int32_t> kChangeSequence = {MessageChannelChanging, MessageChannelStored,
                                                     MessageChannelChanged};
inline std::vector<int32_t> ThenChange(std::vector<int32_t> first) {
  first.insert(first.end(), kChangeSequence.begin(), kChangeSequence.end());
  return first;
}

// The codes of `messages`, for readable comparisons.
std::vector<int32_t> CodesOf(const std::vector<RecordedMessage>& messages);
std::string Describe(const std::vector<int32_t>& codes);

#include <gtest/gtest.h>

// The shifts of kStackShifts that a 16-byte spill can meet: ESP mod 32 below 16.
inline std::vector<uint32_t> SpillShifts() {
  std::vector<uint32_t> shifts;
  for (const uint32_t shift : kStackShifts) {
    if (shift < 16) shifts.push_back(shift);
  }
  return shifts;
}

// Runs each test of a suite once per misalignment of a 16-byte spill, each
// of SpillShifts() (the imaging tests call the forms and Process at every
// one of kStackShifts).
class AtEveryAlignment : public ::testing::TestWithParam<uint32_t> {
 protected:
  void SetUp() override { SetCallMisalignment(GetParam()); }
  void TearDown() override { SetCallMisalignment(0); }
};

#define VX_AT_EVERY_ALIGNMENT(Suite)                                         \
  INSTANTIATE_TEST_SUITE_P(Esp, Suite, ::testing::ValuesIn(SpillShifts()),   \
                           [](const ::testing::TestParamInfo<uint32_t>& p) { \
                             return "Mod32Is" + std::to_string(p.param);     \
                           })

// One effect from the real DLL per test, destroyed with flags 1 afterwards.
class EffectTest : public AtEveryAlignment {
 protected:
  void SetUp() override {
    AtEveryAlignment::SetUp();
    effect = plugin.LoadEffect();
  }
  void TearDown() override {
    effect.Destroy(1);
    AtEveryAlignment::TearDown();
  }
  FakeHost host;
  PluginLibrary plugin{host};
  Effect effect{nullptr};
};
