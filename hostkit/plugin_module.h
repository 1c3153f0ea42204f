// A plug-in DLL as a host loads it: by path, with both exports found by name
// and checked against their ordinals, typed as hostapi/ declares them.
#pragma once

#include <windows.h>

#include <string>

#include "hostapi/host_interface.h"

class PluginModule {
 public:
  PluginModule() = default;
  ~PluginModule();  // unloads the DLL
  PluginModule(const PluginModule&) = delete;
  PluginModule& operator=(const PluginModule&) = delete;

  // Loads the file at `path` under its full path, so the search order cannot
  // pick another file of that name. False when the file is missing, a
  // folder, not loadable (Win32's own text says why) or lacks an export at
  // its ordinal; `problem` then says which. A module loaded before is kept
  // only on success. The name reaches the file system as it is.
  bool Open(const std::wstring& path, std::string* problem);
  // A name in the ANSI code page.
  bool Open(const std::string& path, std::string* problem);

  HMODULE handle() const { return module_; }
  GetInfoEffectEntry getInfoEffect() const { return getInfoEffect_; }
  LoadEffectEntry loadEffect() const { return loadEffect_; }

 private:
  HMODULE module_ = nullptr;
  GetInfoEffectEntry getInfoEffect_ = nullptr;
  LoadEffectEntry loadEffect_ = nullptr;
};

// Vexelchroma.dll in the folder of the running program, where the build
// tree and the release package put it; in the ANSI code page or whole.
std::string PluginBesideProgram();
std::wstring WidePluginBesideProgram();
