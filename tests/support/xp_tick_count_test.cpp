// The GetTickCount64 stand-in's count on Windows without one: a 32-bit count
// made 64-bit across its wraps.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <initializer_list>

#include "tests/support/xp_tick_count.h"

namespace {

struct TickCase {
  const char* what;
  std::initializer_list<uint32_t> counts;  // GetTickCount's answers, in turn
  uint64_t last;                           // the last result
};

const TickCase kTickCases[] = {
    {"the first count as it is", {0xC0000000u}, 0xC0000000u},
    {"forward", {1000, 1500, 1500, 2500}, 2500},
    {"across a wrap", {0xFFFFFFF0u, 0x10}, 0x100000010ull},
    {"across two wraps", {0xFFFFFF00u, 0x70000000u, 0xE0000000u, 0x5}, 0x200000005ull},
    {"a count behind the last keeps the last", {5000, 4990}, 5000},
    {"behind across a wrap keeps the last", {0x10, 0xFFFFFFF0u}, 0x10},
};

TEST(XpTickCount, ExtendsTheThirtyTwoBitCount) {
  for (const TickCase& c : kTickCases) {
    uint64_t state = 0;
    uint64_t got = 0;
    for (uint32_t count : c.counts) got = VxExtendTickCount(&state, count);
    EXPECT_EQ(got, c.last) << c.what;
    EXPECT_EQ(state, c.last) << c.what << ": the state keeps the last result";
  }
}

// The programs' GetTickCount64 is the stand-in: the system's count where
// there is one (Windows Vista and later), else GetTickCount's extended.
TEST(XpTickCount, TheImportSlotGivesTheSystemsCount) {
  const FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount64");
  const uint64_t got = GetTickCount64();
  if (found == nullptr) {
    const uint32_t now = GetTickCount();
    EXPECT_LE(now - static_cast<uint32_t>(got), 10000u)
        << "expected GetTickCount's " << now << " in the low word, got " << got;
    return;
  }
  ULONGLONG(WINAPI * function)();
  std::memcpy(&function, &found, sizeof function);
  const uint64_t system = function();
  EXPECT_LE(got, system);
  EXPECT_LE(system - got, 10000u) << "expected the system's count " << system << ", got " << got;
}

}  // namespace
