// How the support code reports a system call that failed: a message naming
// the call and its error code, through a handler the program sets. Test
// programs make it a test failure (test_failures.cpp); without a handler,
// as in the benchmarks, it goes to stderr.
#pragma once

#include <string>

using FailureHandler = void (*)(const std::string& message);

// Returns the handler it replaces.
FailureHandler SetFailureHandler(FailureHandler handler);

void ReportFailure(const std::string& message);

// "<call> failed, error <error>"; take `error` from GetLastError() or errno
// right after the call, before anything else can change it.
std::string FailureMessage(const std::string& call, unsigned long error);
