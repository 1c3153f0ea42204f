#include "bench/win32/forced_forms.h"

#include <windows.h>

#include <cstdio>
#include <string>

#include "bench/common/harness.h"
#include "imaging/form_choice.h"

namespace {

int32_t __stdcall IgnoreMessages(QVEffect*, int32_t, int32_t, int32_t) { return 0; }

// Loads the library, or for a forced form a copy of it under a name of its
// own with the switch set while it attaches.
bool OpenEffect(Effect& effect) {
  std::string path = PluginBesideProgram();
  if (!effect.form.empty()) {
    char temp[MAX_PATH];
    const DWORD length = GetTempPathA(MAX_PATH, temp);
    if (length == 0 || length >= MAX_PATH) {
      std::fprintf(stderr, "no temporary folder\n");
      return false;
    }
    // The process id in the name: two benches at once each load their own copies.
    effect.copyPath = std::string(temp) + "vx_bench_" + std::to_string(GetCurrentProcessId()) +
                      "_" + effect.form + ".dll";
    if (!CopyFileA(path.c_str(), effect.copyPath.c_str(), FALSE)) {
      std::fprintf(stderr, "CopyFile to %s failed, error %lu\n", effect.copyPath.c_str(),
                   GetLastError());
      return false;
    }
    path = effect.copyPath;
    SetEnvironmentVariableA(kFormVariable, effect.form.c_str());
  }
  std::string problem;
  const bool opened = effect.module->Open(path, &problem);
  if (!effect.form.empty()) SetEnvironmentVariableA(kFormVariable, nullptr);
  if (!opened) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), problem.c_str());
    return false;
  }
  effect.object = effect.module->loadEffect()(IgnoreMessages, 0, nullptr);
  if (effect.object == nullptr) {
    std::fprintf(stderr, "LoadEffect returned null\n");
    return false;
  }
  // The table's address is word 0 of the object; the channel is red from creation.
  effect.process = TypedEntryOf<ProcessEntry>(effect.object, SlotProcess);
  return true;
}

void CloseEffect(Effect& effect) {
  if (effect.object != nullptr) CallDestructor(effect.object, 1);  // bit 0: free
  effect.module.reset();
  if (!effect.copyPath.empty()) DeleteFileA(effect.copyPath.c_str());
}

}  // namespace

std::vector<std::string> ForcedForms() {
  std::vector<std::string> forms;
  for (const Form& form : bench::FormsHere(3)) forms.push_back(form.name);
  return forms;
}

std::vector<Effect> OpenEffects() {
  std::vector<Effect> effects(1);
  for (const std::string& form : ForcedForms()) {
    effects.emplace_back();
    effects.back().form = form;
  }
  for (Effect& effect : effects) {
    if (!OpenEffect(effect)) {
      CloseEffects(effects);
      return {};
    }
  }
  return effects;
}

void CloseEffects(std::vector<Effect>& effects) {
  for (Effect& effect : effects) CloseEffect(effect);
  effects.clear();
}
