// Every operation that calls the host, with the messages it sends in order:
// the host may destroy the object inside its handler of any of them. Shared
// by the test through the DLL and the one that watches the allocator.
#pragma once

#include <windows.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "tests/support/dialog_world.h"

struct HostCallingOperation {
  const char* name;
  std::vector<int32_t> sends;
  // Check marks once it has returned, whatever the host did meanwhile: only
  // a click moves them.
  int32_t buttonsAfter;
  std::function<void(FakeHost& host, const Effect& effect)> run;  // on the dialog's thread
};

inline std::vector<HostCallingOperation> HostCallingOperations() {
  const auto call = [](EffectSlot slot, std::vector<uint32_t> args = {}) {
    return [slot, args](FakeHost&, const Effect& effect) { effect.Call(slot, args); };
  };
  return {
      {"SetParameter", kChangeSequence, 0,
       [](FakeHost&, const Effect& effect) { effect.SetChannel(2); }},
      {"LoadState", ThenChange({MessageLoadState}), 0,
       [](FakeHost& host, const Effect& effect) {
         host.stateToRestore = 2;
         effect.Call(SlotLoadState);
         host.stateToRestore.reset();
       }},
      {"Click", kChangeSequence, 2,
       [](FakeHost&, const Effect& effect) { Click(effect.dialog(), IDC_BLUE_CHANNEL); }},
      {"FormatChanged",
       {MessageLog, MessageFormat},
       0,
       call(SlotFormatChanged, {0, 0, 1, 640, 480, 4, 5, 6, 7, 8, 9})},
      {"GetBufferRequirements",
       {MessageBufferSize},
       0,
       [](FakeHost&, const Effect& effect) {
         uint8_t record[20] = {};
         effect.Call(SlotGetBufferRequirements, {0, Word(PinOutput), Word(record)});
       }},
      {"SaveState", {MessageSaveState}, 0, call(SlotSaveState)},
      {"RegisterParameters", {MessageRegisterParameters}, 0, call(SlotRegisterParameters)},
      {"Signal129", {MessageSignal129}, 0, call(SlotSignal129)},
      {"Signal130", {MessageSignal130}, 0, call(SlotSignal130)},
      {"Forward2", {MessageSignal129}, 0, call(SlotForward2, {5, 6})},
      {"Forward3", {MessageSignal130}, 0, call(SlotForward3, {5, 6})},
  };
}

// Runs each test of a suite once per host-calling operation, named after it;
// the parameter is the operation's index in HostCallingOperations().
#define VX_FOR_EACH_HOST_CALLING_OPERATION(Suite)                                       \
  INSTANTIATE_TEST_SUITE_P(Each, Suite,                                                 \
                           ::testing::Range<size_t>(0, HostCallingOperations().size()), \
                           [](const ::testing::TestParamInfo<size_t>& p) {              \
                             return std::string(HostCallingOperations()[p.param].name); \
                           })

// What the tests write over a dead object, as if someone else used the
// block now: `fill` bytes, but a callback that records and the dialog's
// handle, so a late message or button update shows as a failure instead of
// a crash.
using ObjectBytes = std::array<uint8_t, effect_field::kObjectBytes>;

inline ObjectBytes Decoy(HWND dialog, uint8_t fill = 0xDD) {
  ObjectBytes bytes;
  bytes.fill(fill);
  const uint32_t callback = Word(reinterpret_cast<void*>(&FakeHost::Callback));
  const uint32_t window = Word(dialog);
  std::memcpy(bytes.data() + effect_field::kHostCallback, &callback, 4);
  std::memcpy(bytes.data() + effect_field::kDialogWindow, &window, 4);
  return bytes;
}

inline ObjectBytes BytesOf(const void* object) {
  ObjectBytes bytes;
  std::memcpy(bytes.data(), object, bytes.size());
  return bytes;
}

// "" when equal, else the first differing word of the object.
inline std::string ObjectDiff(const ObjectBytes& got, const ObjectBytes& expected) {
  for (size_t at = 0; at < got.size(); at += 4) {
    uint32_t g, e;
    std::memcpy(&g, got.data() + at, 4);
    std::memcpy(&e, expected.data() + at, 4);
    if (g != e) {
      char text[96];
      std::snprintf(text, sizeof text, "word at offset %zu holds 0x%08X, expected 0x%08X", at,
                    static_cast<unsigned>(g), static_cast<unsigned>(e));
      return text;
    }
  }
  return "";
}

inline std::string DescribeCut(const HostCallingOperation& op, size_t at, uint32_t flags) {
  return std::string(op.name) + " destroyed with flags " + std::to_string(flags) + " in " +
         std::to_string(op.sends[at]);
}
