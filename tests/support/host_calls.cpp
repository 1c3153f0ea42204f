#include "tests/support/host_calls.h"

#include <gtest/gtest.h>

#include <atomic>

namespace {

std::atomic<uint32_t> g_misalign{0};

uint32_t CallChecked(const void* entry, uint32_t ecx, const std::vector<uint32_t>& words) {
  const auto count = static_cast<uint32_t>(words.size());
  const CallOutcome outcome = CallEntry(entry, ecx, words.data(), count, g_misalign);
  const std::string problem = CallProblem(outcome, count, Popping::Callee);
  EXPECT_TRUE(problem.empty()) << "entry " << entry << " at ESP mod 32 = " << g_misalign << ": "
                               << problem;
  return outcome.result;
}

}  // namespace

void SetCallMisalignment(uint32_t misalign) { g_misalign = misalign; }

uint32_t CallStdcall(const void* entry, const std::vector<uint32_t>& args) {
  return CallChecked(entry, 0, args);
}

uint32_t CallThiscall(const void* entry, const void* self, const std::vector<uint32_t>& args) {
  return CallChecked(entry, Word(self), args);
}
