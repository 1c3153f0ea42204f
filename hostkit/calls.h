// Calls into a plug-in as the host makes them: through raw addresses, with
// the host's conventions and at a chosen stack alignment, checking that the
// callee popped its arguments and kept the registers it must keep.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hostapi/host_messages.h"

struct CallOutcome {
  uint32_t result;     // EAX
  int32_t espError;    // bytes ESP was off after the return, for a callee that pops its arguments
  uint32_t clobbered;  // kEbxClobbered | kEsiClobbered | kEdiClobbered
};
constexpr uint32_t kEbxClobbered = 1, kEsiClobbered = 2, kEdiClobbered = 4;

// ESP mod 32 at a call instruction, as CallEntry takes it: a host may keep
// 4-byte alignment only. 0 to 12 are every misalignment a 16-byte spill can
// meet; 16 to 28 add those of a 32-byte one.
inline constexpr uint32_t kStackShifts[] = {0, 4, 8, 12, 16, 20, 24, 28};
inline constexpr size_t kStackShiftCount = sizeof kStackShifts / sizeof kStackShifts[0];

// `count` words pushed right to left, ECX = `ecx`, ESP mod 32 = `misalign`
// (one of kStackShifts) at the call instruction.
CallOutcome CallEntry(const void* entry, uint32_t ecx, const uint32_t* args, uint32_t count,
                      uint32_t misalign);

enum class Popping { Callee, Caller };  // stdcall and thiscall; cdecl
// Empty when the call kept the rules, else what went wrong.
std::string CallProblem(const CallOutcome& outcome, uint32_t count, Popping popping);

// Slot 0 of the object's table, called as the host calls it: a thiscall
// with one flags word. Returns what the entry returned (the object).
CallOutcome CallDestructor(void* object, uint32_t flags, uint32_t misalign = 0);

// ESP as it was at the caller's call instruction; for checking the alignment.
extern "C" uint32_t VxStackAtCall();

// An argument word: an address (as the host's messages carry it) or a value.
template <typename T>
uint32_t Word(T* address) {
  return static_cast<uint32_t>(AddressWord(address));
}
inline uint32_t Word(int32_t value) { return static_cast<uint32_t>(value); }
