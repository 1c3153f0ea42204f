#include "tests/selftest/runner/child.h"

#include <cstdio>
#include <vector>

namespace {

// Exception codes a test program may end with, and what they mean.
struct ExceptionName {
  DWORD code;
  const char* text;
};
const ExceptionName kExceptions[] = {
    {0xC0000005, "access violation"},
    {0xC000001D, "illegal instruction"},
    {0xC0000094, "integer division by zero"},
    {0xC00000FD, "stack overflow"},
    {0xC0000135, "a DLL it imports is missing"},
    {0xC0000139, "a function it imports is missing from a system DLL"},
    {0xC0000142, "a DLL failed to initialise"},
    {0xC0000409, "stack buffer overrun or fail-fast exit"},
    {0xC000007B, "a DLL of the wrong processor or a damaged file"},
    {0x40000015, "abort() called"},
};

}  // namespace

std::string DescribeExit(DWORD code) {
  char text[96];
  if (code < 0xC0000000u && code != 0x40000015u) {
    std::snprintf(text, sizeof text, "exit status %lu", static_cast<unsigned long>(code));
    return text;
  }
  std::snprintf(text, sizeof text, "exception 0x%08lX", static_cast<unsigned long>(code));
  std::string described = text;
  for (const ExceptionName& e : kExceptions) {
    if (e.code == code) described += std::string(" (") + e.text + ")";
  }
  return described;
}

Child::~Child() {
  if (process_ != nullptr && outcome_.kind == ChildOutcome::NotStarted) {
    TerminateProcess(process_, 1);
  }
  Close();
}

void Child::Close() {
  for (HANDLE* h : {&process_, &job_, &output_}) {
    if (*h != nullptr) CloseHandle(*h);
    *h = nullptr;
  }
}

bool Child::Start(const std::wstring& program, const std::wstring& commandLine,
                  const std::wstring& folder, const std::wstring& environment, DWORD limitMs) {
  SECURITY_ATTRIBUTES inherited{sizeof inherited, nullptr, TRUE};
  HANDLE write = nullptr;
  // A pipe wide enough that a child rarely waits for the runner to read.
  if (!CreatePipe(&output_, &write, &inherited, 1 << 16)) {
    outcome_.startError = GetLastError();
    return false;
  }
  SetHandleInformation(output_, HANDLE_FLAG_INHERIT, 0);
  HANDLE input = CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                             OPEN_EXISTING, 0, nullptr);

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = write;
  startup.hStdError = write;
  PROCESS_INFORMATION info{};
  std::vector<wchar_t> line(commandLine.begin(), commandLine.end());
  line.push_back(L'\0');
  const BOOL started =
      CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE,
                     CREATE_SUSPENDED | CREATE_UNICODE_ENVIRONMENT,
                     const_cast<wchar_t*>(environment.c_str()), folder.c_str(), &startup, &info);
  outcome_.startError = started ? 0 : GetLastError();
  CloseHandle(write);
  if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
  if (!started) return false;

  process_ = info.hProcess;
  // Windows before 8 puts a process in one job only: where the runner runs
  // in one already, the child is stopped alone.
  job_ = CreateJobObjectW(nullptr, nullptr);
  if (job_ != nullptr && !AssignProcessToJobObject(job_, process_)) {
    CloseHandle(job_);
    job_ = nullptr;
  }
  ResumeThread(info.hThread);
  CloseHandle(info.hThread);
  started_ = GetTickCount();
  limitMs_ = limitMs;
  return true;
}

void Child::Drain() {
  for (;;) {
    DWORD available = 0;
    if (!PeekNamedPipe(output_, nullptr, 0, nullptr, &available, nullptr) || available == 0) {
      return;
    }
    std::vector<char> buffer(available);
    DWORD got = 0;
    if (!ReadFile(output_, buffer.data(), available, &got, nullptr) || got == 0) return;
    outcome_.output.append(buffer.data(), got);
  }
}

bool Child::Poll() {
  Drain();
  const DWORD elapsed = GetTickCount() - started_;
  if (WaitForSingleObject(process_, 0) == WAIT_OBJECT_0) {
    // What its last writes left in the pipe; a process it started and left
    // running may hold the pipe open, so no waiting for its end.
    Drain();
    GetExitCodeProcess(process_, &outcome_.exitCode);
    outcome_.kind = ChildOutcome::Exited;
  } else if (elapsed >= limitMs_) {
    if (job_ == nullptr || !TerminateJobObject(job_, 1)) TerminateProcess(process_, 1);
    WaitForSingleObject(process_, 5000);
    Drain();
    outcome_.kind = ChildOutcome::TimedOut;
  } else {
    return false;
  }
  outcome_.seconds = elapsed / 1000.0;
  if (job_ != nullptr) {
    // Whatever it started and left behind goes with it.
    TerminateJobObject(job_, 1);
  }
  Close();
  return true;
}
