// Runs a test program of this folder once per form of the table with the
// switch naming it, then once with a name the library must ignore. The
// library reads the switch when it attaches, so every form gets a process of
// its own; the list comes from the table, so a new form is run as soon as it
// is listed.
//   each_forced_form PROGRAM [ARGUMENTS...]   (PROGRAM beside this one)
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "forced_form.h"
#include "form_choice.h"
#include "form_table.h"

namespace {

// PROGRAM's exit status, or -1 when it cannot be started.
long RunBesideThis(const char* program, int argc, char** argv) {
  char self[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, self, MAX_PATH);
  if (length == 0 || length == MAX_PATH) return -1;
  std::string command(self);
  command.erase(command.find_last_of("\\/") + 1);
  command = "\"" + command + program + "\"";
  for (int i = 0; i < argc; ++i) command += std::string(" \"") + argv[i] + "\"";
  std::vector<char> line(command.begin(), command.end());
  line.push_back('\0');

  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessA(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return -1;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<long>(status);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENTS...]\n", argv[0]);
    return 2;
  }
  std::vector<const char*> names;
  for (const FormEntry& form : kForms) names.push_back(form.name);
  names.push_back("no-such-form");

  int failed = 0;
  for (const char* name : names) {
    const ForcedForm forced(name);
    std::printf("%s=%s%s\n", kFormVariable, name,
                forced.taken() ? "" : " (not run here: the library must choose its own)");
    std::fflush(stdout);
    const long status = RunBesideThis(argv[1], argc - 2, argv + 2);
    if (status != 0) {
      std::fprintf(stderr, "%s=%s: expected exit status 0, got %ld%s\n", kFormVariable, name,
                   status, status == -1 ? " (could not start it)" : "");
      ++failed;
    }
  }
  std::printf("%d of %zu forced runs failed\n", failed, names.size());
  return failed == 0 ? 0 : 1;
}
