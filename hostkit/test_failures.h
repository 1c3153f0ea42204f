// For test programs: every failure the host-side library reports (a guard
// page it could not set up, say) becomes a failure of the running test.
// Including this header anywhere in the program is enough.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "failure.h"

inline void FailTheRunningTest(const std::string& message) { ADD_FAILURE() << message; }

[[maybe_unused]] inline const FailureHandler kHostkitFailuresFailTests =
    SetFailureHandler(FailTheRunningTest);
