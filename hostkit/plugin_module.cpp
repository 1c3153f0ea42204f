#include "hostkit/plugin_module.h"

#include "hostkit/win32_error.h"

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
  std::wstring wide(path.size(), L'\0');
  const int n = MultiByteToWideChar(CP_ACP, 0, path.data(), static_cast<int>(path.size()), &wide[0],
                                    static_cast<int>(wide.size()));
  wide.resize(n > 0 ? static_cast<size_t>(n) : 0);
  return Open(wide, problem);
}

bool PluginModule::Open(const std::wstring& path, std::string* problem) {
  wchar_t full[MAX_PATH] = {};
  const DWORD n = GetFullPathNameW(path.c_str(), MAX_PATH, full, nullptr);
  if (n == 0 || n >= MAX_PATH) {
    *problem = "invalid plug-in path";
    return false;
  }
  const DWORD attributes = GetFileAttributesW(full);
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    *problem = "no such plug-in file";
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
    *problem = "a folder, not a plug-in file";
    return false;
  }
  const HMODULE module = LoadLibraryExW(full, nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  if (module == nullptr) {
    *problem = "cannot load the plug-in: " + Win32ErrorText(GetLastError(), Narrow(path, CP_UTF8));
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

std::wstring WidePluginBesideProgram() {
  wchar_t self[MAX_PATH] = {};
  const DWORD n = GetModuleFileNameW(nullptr, self, MAX_PATH);
  std::wstring dir(self, n < MAX_PATH ? n : 0);
  const size_t slash = dir.find_last_of(L"\\/");
  dir = slash == std::wstring::npos ? std::wstring() : dir.substr(0, slash + 1);
  return dir + L"Vexelchroma.dll";
}

std::string PluginBesideProgram() { return Narrow(WidePluginBesideProgram(), CP_ACP); }
