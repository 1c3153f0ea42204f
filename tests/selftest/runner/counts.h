// What one run adds to the summary, from its output and how it ended.
#pragma once

#include <string>

struct RunCounts {
  long passed = 0;
  long failed = 0;
  long skipped = 0;
};

// GoogleTest's own summary lines ("[  PASSED  ] 9 tests.", "[  FAILED  ] 2
// tests, listed below:", "[  SKIPPED ] ..."), added up over every summary
// the output holds (a program that runs another once per form prints one a
// run); else each_form's count of its forced runs ("1 of 10 forced runs
// failed"), a test a run. A program that prints neither counts as one test,
// passed when it ends with status 0. One that ends otherwise than with 0, or
// is stopped, fails at least once, whatever its summaries say.
RunCounts CountRun(const std::string& output, bool endedWithZero);
