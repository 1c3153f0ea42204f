// Random sequences of calls into the real DLL, each from a seed printed on
// failure. New seeds run for VX_SEQUENCE_SECONDS (or VX_FUZZ_SECONDS, else
// 8); with VX_SEQUENCE_SEED one seed runs once, replaying its calls.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "random.h"
#include "sequence_run.h"

namespace {

uint64_t Number(const char* name, uint64_t fallback) {
  const char* text = std::getenv(name);
  if (text == nullptr || *text == '\0') return fallback;
  return std::strtoull(text, nullptr, 0);
}

unsigned long long Printed(uint64_t seed) { return static_cast<unsigned long long>(seed); }

// A fault ends the program; first it says which seed and call it was.
LONG CALLBACK ReportFault(EXCEPTION_POINTERS* e) {
  const DWORD code = e->ExceptionRecord->ExceptionCode;
  switch (code) {
    case EXCEPTION_ACCESS_VIOLATION:
    case EXCEPTION_ILLEGAL_INSTRUCTION:
    case EXCEPTION_PRIV_INSTRUCTION:
    case EXCEPTION_INT_DIVIDE_BY_ZERO:
    case EXCEPTION_STACK_OVERFLOW:
      std::fprintf(stderr,
                   "exception 0x%08lX at %p in the run of seed 0x%llx, %s\n"
                   "replay: VX_SEQUENCE_SEED=0x%llx\n",
                   code, e->ExceptionRecord->ExceptionAddress, Printed(RunningSeed()),
                   RunningStep(), Printed(RunningSeed()));
      std::fflush(stderr);
      break;
    default:
      break;
  }
  return EXCEPTION_CONTINUE_SEARCH;
}

TEST(Sequence, RandomCallsKeepTheHostContract) {
  MarkTestThread();
  const char* replay = std::getenv("VX_SEQUENCE_SEED");
  // make fuzz gives every randomised test VX_FUZZ_SECONDS.
  const auto seconds =
      static_cast<double>(Number("VX_SEQUENCE_SECONDS", Number("VX_FUZZ_SECONDS", 8)));
  const auto calls = static_cast<int>(Number("VX_SEQUENCE_CALLS", 3000));
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  uint64_t seed = replay != nullptr
                      ? Number("VX_SEQUENCE_SEED", 0)
                      : Random(static_cast<uint64_t>(now.QuadPart) ^ GetCurrentProcessId()).Next();
  const uint64_t first = seed;
  void* handler = AddVectoredExceptionHandler(1, ReportFault);
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  // A replay makes all its calls whatever the time.
  const auto until = replay != nullptr ? Clock::time_point::max()
                                       : start + std::chrono::duration_cast<Clock::duration>(
                                                     std::chrono::duration<double>(seconds));
  int runs = 0;
  RunCounts total;
  for (;;) {
    {
      SequenceRun run(seed, calls);
      run.Go(until);
      if (::testing::Test::HasFailure()) {
        ADD_FAILURE() << "the run of seed 0x" << std::hex << seed << " failed; replay it with "
                      << "VX_SEQUENCE_SEED=0x" << seed << std::dec << ". Its last steps:\n"
                      << run.RecentSteps();
      }
      ++runs;
      total += run.counts();
    }
    if (::testing::Test::HasFailure()) break;
    if (replay != nullptr || Clock::now() >= until) break;
    seed = Random(seed).Next();
  }
  RemoveVectoredExceptionHandler(handler);
  const std::chrono::duration<double> spent = Clock::now() - start;
  std::printf(
      "%d runs from seed 0x%llx in %.1f s: %d calls on the dialog's thread (%d inside the "
      "host's handlers, %d clicks, %d destructions inside handlers), %d on the second thread, "
      "%d frames\n",
      runs, Printed(first), spent.count(), total.mainCalls, total.inHandlers, total.clicks,
      total.destroyedInHandlers, total.workerCalls, total.frames);
}

}  // namespace
