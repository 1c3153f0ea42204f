// Linked into every test program (vx_test_failures): each failure the
// support code reports (a guard page it could not set up, say) becomes a
// failure of the running test.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/failure.h"

namespace {

void FailTheRunningTest(const std::string& message) { ADD_FAILURE() << message; }

[[maybe_unused]] const FailureHandler kFailuresFailTests = SetFailureHandler(FailTheRunningTest);

}  // namespace
