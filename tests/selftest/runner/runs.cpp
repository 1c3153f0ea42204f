#include "tests/selftest/runner/runs.h"

#include <cwchar>

namespace {

const std::vector<ProgramRun> kRuns = {
#include "selftest_runs.inc"
};

std::wstring Lower(std::wstring text) {
  for (wchar_t& c : text) {
    if (c >= L'A' && c <= L'Z') c = static_cast<wchar_t>(c - L'A' + L'a');
  }
  return text;
}

}  // namespace

const std::vector<ProgramRun>& AllRuns() { return kRuns; }

std::wstring RunName(const ProgramRun& run) {
  std::wstring name = std::wstring(run.folder) + L"\\" + run.program;
  if (run.arguments[0] != L'\0') name += std::wstring(L" ") + run.arguments;
  if (run.shards > 1) {
    name +=
        L" (shard " + std::to_wstring(run.shard + 1) + L" of " + std::to_wstring(run.shards) + L")";
  }
  return name;
}

bool RunNamed(const ProgramRun& run, const std::wstring& name) {
  std::wstring wanted = Lower(name);
  for (wchar_t& c : wanted) {
    if (c == L'/') c = L'\\';
  }
  const std::wstring file = Lower(run.program);
  const std::wstring stem = file.substr(0, file.size() - 4);  // without ".exe"
  const std::wstring folder = Lower(run.folder) + L"\\";
  return wanted == file || wanted == stem || wanted == folder + file || wanted == folder + stem;
}
