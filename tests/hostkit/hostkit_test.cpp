// The host-side library itself: checked calls find what a wrong entry does
// to ESP and the registers.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "hostkit/calls.h"

extern "C" {
uint32_t __stdcall ReturnsEcxPopsTwo(uint32_t, uint32_t);
uint32_t __stdcall KeepsEverything(uint32_t, uint32_t);
uint32_t __stdcall LosesEbxAndEdi(uint32_t, uint32_t);
uint32_t __stdcall LosesEsi(uint32_t, uint32_t);
}

namespace {

TEST(CheckedCall, RunsAtTheRequestedAlignment) {
  const uint32_t args[] = {1, 2, 3};
  for (const uint32_t shift : kStackShifts) {
    const CallOutcome outcome =
        CallEntry(reinterpret_cast<const void*>(VxStackAtCall), 0, args, 3, shift);
    EXPECT_EQ(outcome.result % 32, shift);
    // The probe pops nothing, like a cdecl function.
    EXPECT_EQ(CallProblem(outcome, 3, Popping::Caller), "") << "ESP mod 32 = " << shift;
  }
}

TEST(CheckedCall, FindsWhatTheCalleeGotWrong) {
  const struct {
    const char* what;
    const void* entry;
    uint32_t ecx;
    std::vector<uint32_t> args;
    uint32_t result;  // checked where the entry returns something meaningful
    std::string problem;
  } cases[] = {
      {"thiscall object in ECX",
       reinterpret_cast<const void*>(ReturnsEcxPopsTwo),
       0xC0FFEE,
       {1, 2},
       0xC0FFEE,
       ""},
      {"registers used and restored",
       reinterpret_cast<const void*>(KeepsEverything),
       0,
       {40, 2},
       42,
       ""},
      {"pops two of three words",
       reinterpret_cast<const void*>(ReturnsEcxPopsTwo),
       7,
       {1, 2, 3},
       7,
       "ESP off by -4 bytes after 3 argument words (the callee pops them)"},
      {"pops two of one word",
       reinterpret_cast<const void*>(ReturnsEcxPopsTwo),
       7,
       {1},
       7,
       "ESP off by 4 bytes after 1 argument words (the callee pops them)"},
      {"loses EBX and EDI",
       reinterpret_cast<const void*>(LosesEbxAndEdi),
       0,
       {1, 2},
       0,
       "EBX not restored; EDI not restored"},
      {"loses ESI", reinterpret_cast<const void*>(LosesEsi), 0, {1, 2}, 0, "ESI not restored"},
  };
  for (const auto& c : cases) {
    for (const uint32_t shift : kStackShifts) {
      const CallOutcome outcome =
          CallEntry(c.entry, c.ecx, c.args.data(), static_cast<uint32_t>(c.args.size()), shift);
      EXPECT_EQ(CallProblem(outcome, static_cast<uint32_t>(c.args.size()), Popping::Callee),
                c.problem)
          << c.what << ", ESP mod 32 = " << shift;
      if (c.result != 0) {
        EXPECT_EQ(outcome.result, c.result) << c.what;
      }
    }
  }
}

}  // namespace
