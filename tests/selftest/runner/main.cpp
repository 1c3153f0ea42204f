// vexelchroma-selftest: runs the Windows test programs of the zip, the 32-bit
// ones in win32\ and the 64-bit ones in win64\ beside it, against the DLLs in
// those folders; prints a line a program and then one summary line,
// "N passed, M failed" (", K skipped" when some were); writes a report of the
// system and every program's whole output. Exit status 0 when nothing failed
// and the report was written, 1 otherwise, 2 for a bad command line.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cwchar>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "hostkit/win32_error.h"
#include "tests/selftest/runner/child.h"
#include "tests/selftest/runner/counts.h"
#include "tests/selftest/runner/report_file.h"
#include "tests/selftest/runner/runs.h"
#include "tests/selftest/runner/system_info.h"
#include "tools/vexelhost/console_text.h"
#include "version/vx_version.h"

namespace {

constexpr DWORD kDefaultLimitSeconds = 600;

const char kUsage[] =
    "usage: vexelchroma-selftest [--timeout SECONDS] [--jobs N] [--report FILE] [PROGRAM...]\n"
    "Runs the test programs in win32\\ and win64\\ beside it (PROGRAM...: only those, by\n"
    "file name, e.g. dialog_test or win64\\each_form), each for at most SECONDS (600),\n"
    "N at once (the number of processors). The report goes to FILE, else beside the\n"
    "runner (vexelchroma-selftest-report.txt), else to the folder in TEMP.\n";

struct Options {
  DWORD limitSeconds = kDefaultLimitSeconds;
  DWORD jobs = 0;  // 0: one a processor
  std::wstring report;
  std::vector<std::wstring> names;
};

bool ParseNumber(const wchar_t* text, DWORD* value) {
  wchar_t* end = nullptr;
  const unsigned long n = std::wcstoul(text, &end, 10);
  if (end == text || *end != L'\0' || n == 0 || n > 86400) return false;
  *value = static_cast<DWORD>(n);
  return true;
}

// False, with `problem` set, on a bad command line.
bool ParseOptions(int argc, wchar_t** argv, Options* options, std::string* problem) {
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    const bool takesValue = arg == L"--timeout" || arg == L"--jobs" || arg == L"--report";
    if (takesValue && i + 1 == argc) {
      *problem = Narrow(arg, CP_UTF8) + " needs a value";
      return false;
    }
    if (arg == L"--timeout" || arg == L"--jobs") {
      DWORD* value = arg == L"--timeout" ? &options->limitSeconds : &options->jobs;
      if (!ParseNumber(argv[++i], value)) {
        *problem = Narrow(arg, CP_UTF8) + ": expected a whole number from 1 to 86400, got '" +
                   Narrow(argv[i], CP_UTF8) + "'";
        return false;
      }
    } else if (arg == L"--report") {
      options->report = argv[++i];
    } else if (arg == L"--help" || arg == L"-h" || arg == L"/?") {
      *problem = "";
      return false;
    } else if (arg.compare(0, 1, L"-") == 0) {
      *problem = "unknown option " + Narrow(arg, CP_UTF8);
      return false;
    } else {
      options->names.push_back(arg);
    }
  }
  return true;
}

std::wstring OwnFolder() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return L".";
    if (n < path.size()) {
      std::wstring self(path.data(), n);
      return self.substr(0, self.find_last_of(L"\\/"));
    }
    path.resize(path.size() * 2);
  }
}

// The runner's environment for the programs, without what would change what
// they run (GoogleTest's variables, the switch that forces a form), and
// with the shard's variables when the run is one.
std::wstring ProgramEnvironment(const ProgramRun& run) {
  std::wstring block;
  wchar_t* strings = GetEnvironmentStringsW();
  for (const wchar_t* s = strings; s != nullptr && *s != L'\0'; s += std::wcslen(s) + 1) {
    if (_wcsnicmp(s, L"GTEST_", 6) == 0 || _wcsnicmp(s, L"VEXELCHROMA_FORM=", 17) == 0) continue;
    block += s;
    block += L'\0';
  }
  if (strings != nullptr) FreeEnvironmentStringsW(strings);
  if (run.shards > 1) {
    block += L"GTEST_TOTAL_SHARDS=" + std::to_wstring(run.shards) + L'\0';
    block += L"GTEST_SHARD_INDEX=" + std::to_wstring(run.shard) + L'\0';
  }
  block += L'\0';
  return block;
}

bool FileExists(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

// One run from the table to its line in the summary.
struct Job {
  const ProgramRun* run;
  std::unique_ptr<Child> child;
  RunCounts counts;
  std::string verdict;  // after the counts on the program's line
  bool failedRun = false;
};

std::string Seconds(double seconds) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f s", seconds);
  return text;
}

std::string CountsText(long passed, long failed, long skipped) {
  std::string text = std::to_string(passed) + " passed, " + std::to_string(failed) + " failed";
  if (skipped > 0) text += ", " + std::to_string(skipped) + " skipped";
  return text;
}

// A run that never starts: skipped where this Windows cannot run it, failed
// otherwise.
void NotRun(Job& job, const std::string& reason, bool skip) {
  (skip ? job.counts.skipped : job.counts.failed) = 1;
  job.failedRun = !skip;
  job.verdict = (skip ? "skipped: " : "FAILED: ") + reason;
}

void Judge(Job& job) {
  const ChildOutcome& outcome = job.child->outcome();
  const bool zero = outcome.kind == ChildOutcome::Exited && outcome.exitCode == 0;
  job.counts = CountRun(outcome.output, zero);
  job.failedRun = job.counts.failed > 0;
  std::string how = outcome.kind == ChildOutcome::TimedOut
                        ? "still running after " + Seconds(outcome.seconds) + ": stopped"
                        : DescribeExit(outcome.exitCode) + ", " + Seconds(outcome.seconds);
  job.verdict = CountsText(job.counts.passed, job.counts.failed, job.counts.skipped) + " (" + how +
                ")" + (job.failedRun ? " FAILED" : "");
}

// Started from Explorer, the runner has a console of its own, which closes
// with it: it then waits for Enter, so that the summary can be read.
void WaitWhenAloneInItsConsole() {
  DWORD processes[2];
  DWORD mode = 0;
  const HANDLE input = GetStdHandle(STD_INPUT_HANDLE);
  if (GetConsoleProcessList(processes, 2) != 1 || !GetConsoleMode(input, &mode) ||
      !GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) {
    return;
  }
  PrintOutput("Press Enter to close this window.\n");
  FlushConsoleInputBuffer(input);
  wchar_t key[8];
  DWORD read = 0;
  ReadConsoleW(input, key, 8, &read, nullptr);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  Options options;
  std::string problem;
  if (!ParseOptions(argc, argv, &options, &problem)) {
    if (problem.empty()) {
      PrintOutput(kUsage);
      return 0;
    }
    PrintError("vexelchroma-selftest: " + problem + "\n" + kUsage);
    return 2;
  }
  // A crashing or DLL-less program ends with its status instead of waiting
  // for someone to close a dialog; the programs inherit the mode.
  SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);

  const std::wstring folder = OwnFolder();
  std::deque<Job> jobs;
  for (const ProgramRun& run : AllRuns()) {
    bool wanted = options.names.empty();
    for (const std::wstring& name : options.names) wanted = wanted || RunNamed(run, name);
    if (wanted) jobs.push_back(Job{&run, nullptr, {}, "", false});
  }
  for (const std::wstring& name : options.names) {
    bool known = false;
    for (const ProgramRun& run : AllRuns()) known = known || RunNamed(run, name);
    if (!known) {
      PrintError("vexelchroma-selftest: no program '" + Narrow(name, CP_UTF8) +
                 "' in the self-test\n" + kUsage);
      return 2;
    }
  }

  const SystemInfo system = DescribeSystem();
  SYSTEM_INFO processors{};
  GetSystemInfo(&processors);
  const DWORD parallel = options.jobs != 0 ? options.jobs : processors.dwNumberOfProcessors;

  ReportFile report;
  report.Open(options.report, folder);
  report.Line("Vexelchroma " VX_VERSION " self-test");
  report.Line("Windows: " + system.windows);
  report.Line("Processor: " + system.processor);
  report.Line("Form of the primitives chosen here: " + system.form);
  report.Line("Folder: " + Narrow(folder, CP_UTF8));
  report.Line("Started: " + report.LocalTime() + "; at most " +
              std::to_string(options.limitSeconds) + " s a program, " + std::to_string(parallel) +
              " at once");
  report.Line("");
  PrintOutput("Vexelchroma " VX_VERSION " self-test on " + system.windows + "\n");

  // Start runs while fewer than `parallel` are running; record each as it ends.
  long passed = 0, failed = 0, skipped = 0;
  std::vector<std::string> failures;
  size_t next = 0, running = 0, done = 0;
  std::vector<Job*> active;
  auto finish = [&](Job& job, const std::string& output) {
    const std::string name = Narrow(RunName(*job.run), CP_UTF8);
    PrintOutput(name + ": " + job.verdict + "\n");
    report.Line("== " + name + ": " + job.verdict);
    report.Output(output);
    report.Line("");
    passed += job.counts.passed;
    failed += job.counts.failed;
    skipped += job.counts.skipped;
    if (job.failedRun) failures.push_back(name);
    ++done;
  };
  while (done < jobs.size()) {
    while (running < parallel && next < jobs.size()) {
      Job& job = jobs[next++];
      const ProgramRun& run = *job.run;
      const std::wstring dir = folder + L"\\" + run.folder;
      const std::wstring program = dir + L"\\" + run.program;
      const bool is64 = std::wstring(run.folder) == L"win64";
      if (is64 && !system.runs64) {
        NotRun(job, "a 64-bit program, and this Windows is 32-bit", true);
        finish(job, "");
        continue;
      }
      if (!FileExists(program)) {
        NotRun(job, "no file " + Narrow(program, CP_UTF8), false);
        finish(job, "");
        continue;
      }
      std::wstring line = L"\"" + program + L"\"";
      if (run.arguments[0] != L'\0') line += std::wstring(L" ") + run.arguments;
      job.child = std::make_unique<Child>();
      if (!job.child->Start(program, line, dir, ProgramEnvironment(run),
                            options.limitSeconds * 1000)) {
        const DWORD error = job.child->outcome().startError;
        // ERROR_BAD_EXE_FORMAT, ERROR_EXE_MACHINE_TYPE_MISMATCH: a Windows
        // that is 64-bit but runs no x86-64 programs (ARM before 11).
        const bool cannot64 = is64 && (error == 193 || error == 216);
        NotRun(job, "did not start: " + Win32ErrorText(error, Narrow(program, CP_UTF8)), cannot64);
        finish(job, "");
        continue;
      }
      active.push_back(&job);
      ++running;
    }
    if (active.empty()) continue;
    std::vector<HANDLE> handles;
    for (Job* job : active) handles.push_back(job->child->process());
    WaitForMultipleObjects(static_cast<DWORD>(handles.size()), handles.data(), FALSE, 50);
    for (size_t i = 0; i < active.size();) {
      Job& job = *active[i];
      if (!job.child->Poll()) {
        ++i;
        continue;
      }
      Judge(job);
      finish(job, job.child->outcome().output);
      job.child.reset();
      active.erase(active.begin() + static_cast<long>(i));
      --running;
    }
  }

  const std::string summary = CountsText(passed, failed, skipped);
  report.Line("Ended: " + report.LocalTime());
  if (!failures.empty()) {
    report.Line("Failed:");
    for (const std::string& name : failures) report.Line("  " + name);
  }
  report.Line(summary);
  const bool written = report.Close();

  for (const std::string& name : failures) PrintOutput("failed: " + name + "\n");
  if (skipped > 0 && !system.runs64) {
    PrintOutput("skipped: the 64-bit programs need 64-bit Windows\n");
  }
  PrintOutput(written ? "report: " + Narrow(report.path(), CP_UTF8) + "\n"
                      : "report: not written (" + report.problem() + ")\n");
  PrintOutput(summary + "\n");
  WaitWhenAloneInItsConsole();
  return failed == 0 && written ? 0 : 1;
}
