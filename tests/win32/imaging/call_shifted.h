// Calls through a stack aligned to 4 bytes only, as the host may.
#pragma once

#include <cstdint>
#include <initializer_list>

extern "C" uint32_t CallShifted(const void* fn, const uint32_t* args, uint32_t count,
                                uint32_t shift);

// ESP as it was at the caller's call instruction.
extern "C" uint32_t StackAtCall();

inline uint32_t Word(const void* p) {
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}

// ESP modulo 16 at the call: 0 is what GCC's own callers keep.
constexpr uint32_t kStackShifts[] = {0, 4, 8, 12};

template <typename Fn>
uint32_t CallShiftedWith(Fn fn, uint32_t shift, std::initializer_list<uint32_t> args) {
  return CallShifted(reinterpret_cast<const void*>(fn), args.begin(),
                     static_cast<uint32_t>(args.size()), shift);
}
