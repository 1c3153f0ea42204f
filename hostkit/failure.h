// How the host-side library reports a Windows call that failed: a message
// naming the call and its error code, through a handler the program sets.
// The tests make it a test failure; without a handler it goes to stderr.
#pragma once

#include <string>

using FailureHandler = void (*)(const std::string& message);

// Returns the handler it replaces.
FailureHandler SetFailureHandler(FailureHandler handler);

void ReportFailure(const std::string& message);

// "<call> failed, error <error>"; take `error` from GetLastError() right
// after the call, before anything else can change it.
std::string FailureMessage(const std::string& call, unsigned long error);
