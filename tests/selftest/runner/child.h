// One test program run as a child process: its output (stdout and stderr in
// one pipe) collected as it comes, a time limit, and on the limit the child
// and every process it started stopped (through a job object, where the
// system lets the runner make one).
#pragma once

#include <windows.h>

#include <string>

struct ChildOutcome {
  enum Kind { Exited, TimedOut, NotStarted } kind = NotStarted;
  DWORD exitCode = 0;    // Exited
  DWORD startError = 0;  // NotStarted: CreateProcess's error
  std::string output;
  double seconds = 0;
};

class Child {
 public:
  Child() = default;
  ~Child();
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;

  // Starts `program` (a full path) with `commandLine` (its name first) in
  // `folder`, with the environment block `environment` (UTF-16, ended by an
  // empty string). False when it did not start: outcome() says why.
  bool Start(const std::wstring& program, const std::wstring& commandLine,
             const std::wstring& folder, const std::wstring& environment, DWORD limitMs);
  // Takes what the child wrote; true once it has ended or been stopped.
  bool Poll();
  const ChildOutcome& outcome() const { return outcome_; }
  HANDLE process() const { return process_; }

 private:
  void Drain();
  void Close();

  HANDLE process_ = nullptr;
  HANDLE job_ = nullptr;
  HANDLE output_ = nullptr;
  DWORD started_ = 0;
  DWORD limitMs_ = 0;
  ChildOutcome outcome_;
};

// A process exit status as the report shows it: "exit status 1", or for an
// exception code "exception 0xC0000005 (access violation)".
std::string DescribeExit(DWORD code);
