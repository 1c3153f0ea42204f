#pragma once

#include <cstddef>

// Handed out as exactly 12 bytes: the 11 characters and the terminator.
inline constexpr char kEffectName[] = "Vexelchroma";
inline constexpr size_t kEffectNameBytes = sizeof(kEffectName);
static_assert(kEffectNameBytes == 12);
