// Calls through a stack aligned to 4 bytes only, as the host may, with the
// host-side library's checked thunk: a callee that loses ESP or a register it
// must keep fails the running test.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <initializer_list>

#include "hostkit/calls.h"

// ESP as it was at the caller's call instruction.
inline uint32_t (*const StackAtCall)() = VxStackAtCall;

// cdecl and stdcall callees both: ESP comes back at or past the arguments.
inline uint32_t CallShifted(const void* fn, const uint32_t* args, uint32_t count, uint32_t shift) {
  const CallOutcome outcome = CallEntry(fn, 0, args, count, shift);
  const Popping popping = outcome.espError == 0 ? Popping::Callee : Popping::Caller;
  const std::string problem = CallProblem(outcome, count, popping);
  EXPECT_TRUE(problem.empty()) << "call at ESP mod 32 = " << shift << ": " << problem;
  return outcome.result;
}

template <typename Fn>
uint32_t CallShiftedWith(Fn fn, uint32_t shift, std::initializer_list<uint32_t> args) {
  return CallShifted(reinterpret_cast<const void*>(fn), args.begin(),
                     static_cast<uint32_t>(args.size()), shift);
}
