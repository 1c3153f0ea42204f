// Runs a test program once per form of the table with the switch naming it,
// then once with a name no form has. Libraries read the switch when they are
// attached or initialised, so every form gets a process of its own; the list
// comes from the table when the test runs, so a new form is run as soon as
// it is listed.
//   each_form PROGRAM [ARGUMENTS...]
//   each_form --list      the forms' names, one a line, for scripts
// On Windows PROGRAM is a file name beside this program (Wine takes no Unix
// path to start a process), in any folder; elsewhere any path.
#if defined(_WIN32)
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "imaging/form_choice.h"
#include "imaging/form_table.h"

#if !defined(_WIN32)
extern char** environ;
#endif

namespace {

constexpr long kCouldNotStart = -1;

#if defined(_WIN32)
std::wstring Wide(const char* text) {
  std::wstring wide;
  for (; *text != '\0'; ++text) wide += static_cast<wchar_t>(static_cast<unsigned char>(*text));
  return wide;
}

// The folder comes whole (UTF-16): it may hold any character. The arguments
// are the tests' own, in ASCII.
long Run(char** argv) {
  wchar_t self[MAX_PATH];
  const DWORD length = GetModuleFileNameW(nullptr, self, MAX_PATH);
  if (length == 0 || length == MAX_PATH) return kCouldNotStart;
  std::wstring command(self, length);
  command.erase(command.find_last_of(L"\\/") + 1);
  command = L"\"" + command + Wide(argv[0]) + L"\"";
  for (char** arg = argv + 1; *arg != nullptr; ++arg) command += L" \"" + Wide(*arg) + L"\"";
  std::vector<wchar_t> line(command.begin(), command.end());
  line.push_back(L'\0');

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, line.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup,
                      &process)) {
    return kCouldNotStart;
  }
  WaitForSingleObject(process.hProcess, INFINITE);
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return static_cast<long>(status);
}

void SetSwitch(const char* name) { SetEnvironmentVariableA(kFormVariable, name); }
#else
long Run(char** argv) {
  pid_t child = 0;
  if (posix_spawn(&child, argv[0], nullptr, nullptr, argv, environ) != 0) return kCouldNotStart;
  int status = 0;
  if (waitpid(child, &status, 0) != child) return kCouldNotStart;
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

void SetSwitch(const char* name) { setenv(kFormVariable, name, 1); }
#endif

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s PROGRAM [ARGUMENTS...] | --list\n", argv[0]);
    return 2;
  }
  std::vector<const char*> names;
  for (const FormEntry& form : kForms) names.push_back(form.name);
  if (std::string(argv[1]) == "--list") {
    for (const char* name : names) std::printf("%s\n", name);
    return 0;
  }
  names.push_back("no-such-form");

  int failed = 0;
  for (const char* name : names) {
    SetSwitch(name);
    std::printf("%s=%s\n", kFormVariable, name);
    std::fflush(stdout);
    const long status = Run(argv + 1);
    if (status != 0) {
      std::fprintf(stderr, "%s=%s: expected exit status 0, got %ld%s\n", kFormVariable, name,
                   status, status == kCouldNotStart ? " (could not start it)" : "");
      ++failed;
    }
  }
  std::printf("%d of %zu forced runs failed\n", failed, names.size());
  return failed == 0 ? 0 : 1;
}
