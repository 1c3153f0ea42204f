// Random sequences of calls into the real DLL, each from a seed printed as
// it starts. The fixed seeds always run, VX_SEQUENCE_CALLS calls each (3000
// unless set), so that every run of the tests takes the same seeds. New
// seeds follow only for a given time: VX_SEQUENCE_SECONDS, or
// VX_FUZZ_SECONDS, which make fuzz sets, from VX_FUZZ_SEED (make fuzz draws
// one), else from the seed after the fixed ones. With VX_SEQUENCE_SEED that
// one seed runs instead of the fixed ones, replaying its calls.
#include <windows.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iterator>

#include "tests/sequence/random.h"
#include "tests/sequence/sequence_run.h"

namespace {

// The first few numbers, not picked for what they find.
constexpr uint64_t kSeeds[] = {0x1, 0x2, 0x3, 0x4};

using Clock = std::chrono::steady_clock;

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

class Sequence : public ::testing::Test {
 protected:
  void SetUp() override {
    MarkTestThread();
    handler_ = AddVectoredExceptionHandler(1, ReportFault);
  }
  void TearDown() override {
    RemoveVectoredExceptionHandler(handler_);
    if (runs_ == 0) return;
    const std::chrono::duration<double> spent = Clock::now() - start_;
    std::printf(
        "%d runs in %.1f s: %d calls on the dialog's thread (%d inside the host's handlers, %d "
        "clicks and commands, %d destructions inside handlers), %d on the second thread, %d "
        "frames\n",
        runs_, spent.count(), total_.mainCalls, total_.inHandlers, total_.clicks,
        total_.destroyedInHandlers, total_.workerCalls, total_.frames);
  }
  // One seed's calls, or fewer if `until` comes first. False when it failed.
  bool RunSeed(uint64_t seed, Clock::time_point until = Clock::time_point::max()) {
    std::printf("seed 0x%llx\n", Printed(seed));
    std::fflush(stdout);
    SequenceRun run(seed, static_cast<int>(Number("VX_SEQUENCE_CALLS", 3000)));
    run.Go(until);
    ++runs_;
    total_ += run.counts();
    if (!::testing::Test::HasFailure()) return true;
    ADD_FAILURE() << "the run of seed 0x" << std::hex << seed << " failed; replay it with "
                  << "VX_SEQUENCE_SEED=0x" << seed << std::dec << ". Its last steps:\n"
                  << run.RecentSteps();
    return false;
  }

 private:
  void* handler_ = nullptr;
  Clock::time_point start_ = Clock::now();
  int runs_ = 0;
  RunCounts total_;
};

TEST_F(Sequence, FixedSeeds) {
  if (std::getenv("VX_SEQUENCE_SEED") != nullptr) {
    RunSeed(Number("VX_SEQUENCE_SEED", 0));
    return;
  }
  for (uint64_t seed : kSeeds) {
    if (!RunSeed(seed)) return;
  }
}

TEST_F(Sequence, NewSeedsForAGivenTime) {
  const uint64_t seconds = Number("VX_SEQUENCE_SECONDS", Number("VX_FUZZ_SECONDS", 0));
  if (std::getenv("VX_SEQUENCE_SEED") != nullptr) {
    GTEST_SKIP() << "no new seeds: VX_SEQUENCE_SEED replays one";
  }
  if (seconds == 0) {
    GTEST_SKIP() << "no new seeds: they run for VX_SEQUENCE_SECONDS or VX_FUZZ_SECONDS (make fuzz)";
  }
  const auto until = Clock::now() + std::chrono::seconds(seconds);
  const uint64_t start = Number("VX_FUZZ_SEED", kSeeds[std::size(kSeeds) - 1] + 1);
  std::printf("new seeds from VX_FUZZ_SEED=%llu\n", static_cast<unsigned long long>(start));
  uint64_t seed = Random(start).Next();
  while (Clock::now() < until && RunSeed(seed, until)) seed = Random(seed).Next();
}

}  // namespace
