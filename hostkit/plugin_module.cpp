#include "plugin_module.h"

#include "win32_error.h"

namespace {

// The export `name`, or null with `problem` saying it is missing.
const void* FindExport(HMODULE module, const char* name, std::string* problem) {
  const auto address = reinterpret_cast<const void*>(GetProcAddress(module, name));
  if (address == nullptr) *problem = std::string("not a plug-in: no export '") + name + "'";
  return address;
}

// A host may bind by name or by ordinal: both must give the same entry.
bool AtOrdinal(HMODULE module, const void* address, const char* name, uint16_t ordinal,
               std::string* problem) {
  if (reinterpret_cast<const void*>(GetProcAddress(module, MAKEINTRESOURCEA(ordinal))) == address) {
    return true;
  }
  *problem =
      std::string("not a plug-in: export '") + name + "' is not ordinal " + std::to_string(ordinal);
  return false;
}

}  // namespace

PluginModule::~PluginModule() {
  if (module_ != nullptr) FreeLibrary(module_);
}

bool PluginModule::Open(const std::string& path, std::string* problem) {
  char full[MAX_PATH] = {};
  const DWORD n = GetFullPathNameA(path.c_str(), sizeof full, full, nullptr);
  if (n == 0 || n >= sizeof full) {
    *problem = "invalid plug-in path";
    return false;
  }
  const DWORD attributes = GetFileAttributesA(full);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    *problem = "no such plug-in file";
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    *problem = "a folder, not a plug-in file";
    return false;
  }
  const HMODULE module = LoadLibraryExA(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    *problem = "cannot load the plug-in: " + Win32ErrorText(GetLastError(), path);
    return false;
  }
  const void* getInfo = FindExport(module, kGetInfoEffectExport, problem);
  const void* load = getInfo != nullptr ? FindExport(module, kLoadEffectExport, problem) : nullptr;
  if (load == nullptr ||
      !AtOrdinal(module, getInfo, kGetInfoEffectExport, kGetInfoEffectOrdinal, problem) ||
      !AtOrdinal(module, load, kLoadEffectExport, kLoadEffectOrdinal, problem)) {
    FreeLibrary(module);
    return false;
  }
  if (module_ != nullptr) FreeLibrary(module_);
  module_ = module;
  getInfoEffect_ = EntryAs<GetInfoEffectEntry>(getInfo);
  loadEffect_ = EntryAs<LoadEffectEntry>(load);
  return true;
}

std::string PluginBesideProgram() {
  char self[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameA(nullptr, self, sizeof self);
  std::string dir(self, n < sizeof self ? n : 0);
  const size_t slash = dir.find_last_of("\\/");
  dir = slash == std::string::npos ? std::string() : dir.substr(0, slash + 1);
  return dir + "Vexelchroma.dll";
}
