// What a host sees of the plug-in: the two exports, the table of 26 entries
// at word 0 of every effect object, the callback with its message codes and
// the records exchanged. Hosts (vexelhost, the benchmarks, the test hosts)
// include this header only; the effect's classes include it too.
//
// Calling conventions, 32-bit x86:
// - the exports and every entry but slot 0 are stdcall: arguments pushed
//   right to left, the callee pops them; entries take the object first;
// - slot 0 is a thiscall member taking one flags word: the object in ECX,
//   the flags on the stack, popped by the callee; it returns the object and
//   frees it when bit 0 of the flags is set;
// - the host may call with ESP aligned to 4 bytes only.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "hostapi/host_messages.h"
#include "hostapi/host_records.h"

// Exported by these undecorated names and ordinals.
inline constexpr char kLoadEffectExport[] = "LoadEffect";
inline constexpr char kGetInfoEffectExport[] = "GetInfoEffect";
inline constexpr uint16_t kLoadEffectOrdinal = 1;
inline constexpr uint16_t kGetInfoEffectOrdinal = 2;

using GetInfoEffectEntry = void(__stdcall*)(char* nameBuffer, int32_t* kind, uint32_t* info);
using LoadEffectEntry = QVEffect*(__stdcall*)(HostCallback hostCallback, int32_t hostContext,
                                              void* parentWindow);

// What GetInfoEffect writes: the kind, and info words 0, 1, 3 and 4 (word 2
// and any past 4 stay the host's).
inline constexpr int32_t kEffectKind = 75;
struct InfoWord {
  size_t index;
  uint32_t value;
};
inline constexpr InfoWord kEffectInfoWords[] = {{0, 1}, {1, 1}, {3, 8}, {4, 2}};

// The one parameter: its id for SetParameter and GetParameter.
inline constexpr int32_t kChannelParameterId = 1;

// Pin kinds of GetPinName and directions of GetBufferRequirements.
enum PinKind : int32_t { PinInput = 0, PinOutput = 1 };

// Byte offsets of the object's words that a host reads or sees through its
// callback: the table is word 0, the rest follow as the host lays them out.
namespace effect_field {
inline constexpr size_t kHostCallback = 4;
inline constexpr size_t kHostWords = 8;
inline constexpr size_t kHostByte = 20;
inline constexpr size_t kHostContext = 24;
inline constexpr size_t kZeroWords = 28;
inline constexpr size_t kParentWindow = 36;
inline constexpr size_t kWordTwo = 40;
inline constexpr size_t kDialogWindow = 44;
inline constexpr size_t kChannel = 48;
inline constexpr size_t kChoiceValues = 52;  // red, green, blue: one word each
inline constexpr size_t kObjectBytes = 64;
}  // namespace effect_field

// The table as the host sees it: 26 entry addresses at word 0 of the object.
constexpr size_t kEffectTableEntries = 26;
struct EffectTable {
  void* entries[kEffectTableEntries];
};
static_assert(sizeof(EffectTable) == 104);

// Slot of each operation, in the host's order.
enum EffectSlot : size_t {
  SlotDestroy,
  SlotGetName,
  SlotReservedA,
  SlotProcess,
  SlotReservedB,
  SlotGetPinName,
  SlotSignal129,
  SlotSignal130,
  SlotForward2,
  SlotForward3,
  SlotSetParameter,
  SlotGetParameter,
  SlotGetBufferRequirements,
  SlotGetWindow,
  SlotReservedC,
  SlotReservedD,
  SlotReservedE,
  SlotSaveState,
  SlotLoadState,
  SlotReservedF,
  SlotReservedG,
  SlotReservedH,
  SlotReservedI,
  SlotFormatChanged,
  SlotReservedJ,
  SlotRegisterParameters,
  SlotCount
};
static_assert(SlotCount == kEffectTableEntries);

// The entry in `slot` of an effect object's table.
inline void* EntryOf(const void* object, size_t slot) {
  return (*static_cast<const EffectTable* const*>(object))->entries[slot];
}

// The entries a host calls directly, typed: stdcall, the object first.
using GetNameEntry = void(__stdcall*)(QVEffect* self, char* buffer);
using ProcessEntry = int32_t(__stdcall*)(QVEffect* self, FrameDescriptor** inputs,
                                         FrameDescriptor** outputs, int32_t unused);
using GetPinNameEntry = bool(__stdcall*)(QVEffect* self, int32_t index, int32_t kind, char* buffer);
using SetParameterEntry = void(__stdcall*)(QVEffect* self, int32_t id, const int32_t* value,
                                           int32_t unused);
using GetParameterEntry = int32_t(__stdcall*)(QVEffect* self, int32_t id, int32_t* out);
using GetBufferRequirementsEntry = int32_t(__stdcall*)(QVEffect* self, int32_t unused,
                                                       int32_t direction,
                                                       BufferRequirements* record);
using GetWindowEntry = void*(__stdcall*)(QVEffect* self);
using FormatChangedEntry = int32_t(__stdcall*)(QVEffect* self, int32_t a, int32_t b,
                                               StreamFormat format);
// SaveState, LoadState, RegisterParameters.
using NoArgumentEntry = void(__stdcall*)(QVEffect* self);

// An entry or export address as a typed pointer, bit for bit: a cast between
// unrelated function types would draw a warning for no gain.
template <typename Entry>
Entry EntryAs(const void* address) {
  static_assert(sizeof(Entry) == sizeof address);
  Entry entry;
  std::memcpy(&entry, &address, sizeof entry);
  return entry;
}
template <typename Entry>
Entry TypedEntryOf(const void* object, size_t slot) {
  return EntryAs<Entry>(EntryOf(object, slot));
}
