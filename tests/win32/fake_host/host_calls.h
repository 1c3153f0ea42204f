// Raw calls into the plug-in, as the host makes them: through addresses, with
// the host's conventions, never through the effect's C++ classes.
#pragma once

#include <cstdint>
#include <vector>

// ESP mod 16 at every call made through these helpers (0, 4, 8 or 12).
void SetCallMisalignment(uint32_t misalign);
uint32_t CallMisalignment();

// A stdcall entry: arguments pushed right to left, callee pops them.
uint32_t CallStdcall(const void* entry, const std::vector<uint32_t>& args);
// A thiscall entry: `self` in ECX, the rest as for stdcall.
uint32_t CallThiscall(const void* entry, const void* self, const std::vector<uint32_t>& args);

template <typename T>
uint32_t Word(T* address) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(address));
}
inline uint32_t Word(int32_t value) { return static_cast<uint32_t>(value); }
