// How a fuzzer reports a wrong result: one line saying what was expected and
// what came, then abort, so that libFuzzer writes the input out as a crash.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>

[[noreturn]] inline void Finding(const std::string& what) {
  std::fprintf(stderr, "finding: %s\n", what.c_str());
  std::abort();
}

// Every refusal is one line that vexelhost prints after its name.
inline void ExpectOneLine(const char* subject, const std::string& problem) {
  if (problem.empty() || problem.find('\n') != std::string::npos) {
    Finding(std::string(subject) + ": expected a one-line reason, got '" + problem + "'");
  }
}
