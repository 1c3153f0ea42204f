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

#include "host_messages.h"
#include "host_records.h"

// Exported by these undecorated names and ordinals.
inline constexpr char kLoadEffectExport[] = "LoadEffect";        // ordinal 1
inline constexpr char kGetInfoEffectExport[] = "GetInfoEffect";  // ordinal 2

using GetInfoEffectEntry = void(__stdcall*)(char* nameBuffer, int32_t* kind, uint32_t* info);
using LoadEffectEntry = QVEffect*(__stdcall*)(HostCallback hostCallback, int32_t hostContext,
                                              void* parentWindow);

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
