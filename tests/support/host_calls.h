// Raw calls into the plug-in, as the host makes them: through addresses, with
// the host's conventions, never through the effect's C++ classes. A call that
// leaves ESP or a callee-saved register wrong fails the running test.
#pragma once

#include <cstdint>
#include <vector>

#include "hostkit/calls.h"

// ESP mod 32 at every call made through these helpers (one of kStackShifts).
void SetCallMisalignment(uint32_t misalign);

// A stdcall entry: arguments pushed right to left, callee pops them.
uint32_t CallStdcall(const void* entry, const std::vector<uint32_t>& args);
// A thiscall entry: `self` in ECX, the rest as for stdcall.
uint32_t CallThiscall(const void* entry, const void* self, const std::vector<uint32_t>& args);
