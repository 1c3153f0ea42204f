#include "tests/support/failure.h"

#include <atomic>
#include <cstdio>

namespace {

std::atomic<FailureHandler> g_handler{nullptr};

}  // namespace

FailureHandler SetFailureHandler(FailureHandler handler) { return g_handler.exchange(handler); }

void ReportFailure(const std::string& message) {
  if (const FailureHandler handler = g_handler.load()) {
    handler(message);
  } else {
    std::fprintf(stderr, "%s\n", message.c_str());
  }
}

std::string FailureMessage(const std::string& call, unsigned long error) {
  return call + " failed, error " + std::to_string(error);
}
