// The runs of the self-test: each a program of the zip with its arguments,
// or one shard of one. The table itself is written by the build from the
// list in tests/selftest/CMakeLists.txt.
#pragma once

#include <string>
#include <vector>

struct ProgramRun {
  const wchar_t* folder;     // L"win32" or L"win64", beside the runner
  const wchar_t* program;    // its file name in that folder
  const wchar_t* arguments;  // the command line after the program's name
  int shard;                 // GoogleTest's shard index, of
  int shards;                // this many; 1: the whole program
};

const std::vector<ProgramRun>& AllRuns();

// The run as the summary and the report name it: "win32\each_form.exe
// imaging_dll_test.exe", "win32\imaging_test.exe (shard 2 of 8)".
std::wstring RunName(const ProgramRun& run);

// Whether `name` picks the run: its program's file name, with or without
// ".exe", alone or after its folder ("each_form", "win64\each_form.exe"),
// in any letter case.
bool RunNamed(const ProgramRun& run, const std::wstring& name);
