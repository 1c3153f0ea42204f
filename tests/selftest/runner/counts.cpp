#include "tests/selftest/runner/counts.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The number after `tag` at the start of `line` when the line goes on with
// " test" ("1 test", "9 tests"); -1 otherwise.
long CountAfter(const std::string& line, const char* tag) {
  const size_t length = std::strlen(tag);
  if (line.compare(0, length, tag) != 0) return -1;
  const char* start = line.c_str() + length;
  char* end = nullptr;
  const long n = std::strtol(start, &end, 10);
  if (end == start || std::strncmp(end, " test", 5) != 0) return -1;
  return n;
}

// each_form's last line, "2 of 10 forced runs failed": true with the counts.
bool ForcedRuns(const std::string& line, long* failed, long* runs) {
  int consumed = 0;
  return std::sscanf(line.c_str(), "%ld of %ld forced runs failed%n", failed, runs, &consumed) ==
             2 &&
         static_cast<size_t>(consumed) == line.size() && *failed >= 0 && *failed <= *runs;
}

}  // namespace

RunCounts CountRun(const std::string& output, bool endedWithZero) {
  RunCounts counts;
  bool summary = false;
  RunCounts forced;
  bool forcedSummary = false;
  size_t at = 0;
  while (at < output.size()) {
    size_t end = output.find('\n', at);
    if (end == std::string::npos) end = output.size();
    std::string line = output.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    at = end + 1;
    long n;
    if ((n = CountAfter(line, "[  PASSED  ] ")) >= 0) {
      counts.passed += n;
      summary = true;
    } else if ((n = CountAfter(line, "[  FAILED  ] ")) >= 0) {
      counts.failed += n;
      summary = true;
    } else if ((n = CountAfter(line, "[  SKIPPED ] ")) >= 0) {
      counts.skipped += n;
      summary = true;
    } else if (long failedRuns, runs; ForcedRuns(line, &failedRuns, &runs)) {
      forced.passed = runs - failedRuns;
      forced.failed = failedRuns;
      forcedSummary = true;
    }
  }
  if (!summary && forcedSummary) {
    counts = forced;
    summary = true;
  }
  if (!summary) {
    (endedWithZero ? counts.passed : counts.failed) = 1;
  } else if (!endedWithZero && counts.failed == 0) {
    counts.failed = 1;
  }
  return counts;
}
