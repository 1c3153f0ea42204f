#include "tests/selftest/runner/system_info.h"

#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstring>

#include "hostkit/win32_error.h"
#include "imaging/x86/cpu_probes.h"
#include "imaging/form_choice.h"

namespace {

// The function `name` of a system DLL, typed; null where that Windows has
// none. Looked up at run time so that the runner imports only what Windows
// XP SP3 exports.
template <typename Function>
Function SystemFunction(const wchar_t* dll, const char* name) {
  HMODULE module = GetModuleHandleW(dll);
  if (module == nullptr) module = LoadLibraryW(dll);
  const FARPROC found = module != nullptr ? GetProcAddress(module, name) : nullptr;
  Function function = nullptr;
  std::memcpy(&function, &found, sizeof function);
  return function;
}

struct VersionKey {
  using Open = LONG(WINAPI*)(HKEY, const wchar_t*, DWORD, REGSAM, HKEY*);
  using Query = LONG(WINAPI*)(HKEY, const wchar_t*, DWORD*, DWORD*, BYTE*, DWORD*);
  using CloseKey = LONG(WINAPI*)(HKEY);
  Open open = SystemFunction<Open>(L"advapi32.dll", "RegOpenKeyExW");
  Query query = SystemFunction<Query>(L"advapi32.dll", "RegQueryValueExW");
  CloseKey close = SystemFunction<CloseKey>(L"advapi32.dll", "RegCloseKey");
  HKEY key = nullptr;

  VersionKey() {
    // The 64-bit view where there is one: a 32-bit program's is redirected.
    constexpr REGSAM kWow64View64 = 0x0100;
    if (open == nullptr || query == nullptr || close == nullptr ||
        open(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion", 0,
             KEY_READ | kWow64View64, &key) != ERROR_SUCCESS) {
      key = nullptr;
    }
  }
  ~VersionKey() {
    if (key != nullptr) close(key);
  }
  std::string Text(const wchar_t* name) const {
    wchar_t value[256] = {};
    DWORD type = 0;
    DWORD size = sizeof value - sizeof(wchar_t);
    if (key == nullptr ||
        query(key, name, nullptr, &type, reinterpret_cast<BYTE*>(value), &size) != ERROR_SUCCESS ||
        type != REG_SZ) {
      return "";
    }
    return Narrow(value, CP_UTF8);
  }
  bool Number(const wchar_t* name, DWORD* number) const {
    DWORD type = 0;
    DWORD size = sizeof *number;
    return key != nullptr &&
           query(key, name, nullptr, &type, reinterpret_cast<BYTE*>(number), &size) ==
               ERROR_SUCCESS &&
           type == REG_DWORD;
  }
};

std::string Format(const char* format, unsigned long a, unsigned long b = 0, unsigned long c = 0) {
  char text[64];
  std::snprintf(text, sizeof text, format, a, b, c);
  return text;
}

std::string DescribeWindows(bool* runs64) {
  // RtlGetVersion tells the truth where GetVersionEx gives a program without
  // a manifest Windows 8's numbers.
  struct OsVersion {
    ULONG size, major, minor, build, platform;
    wchar_t servicePack[128];
  } version{};
  version.size = sizeof version;
  using GetVersion = LONG(WINAPI*)(OsVersion*);
  const auto rtlGetVersion = SystemFunction<GetVersion>(L"ntdll.dll", "RtlGetVersion");
  if (rtlGetVersion == nullptr || rtlGetVersion(&version) != 0) {
    version.size = sizeof(OSVERSIONINFOW);
    GetVersionExW(reinterpret_cast<OSVERSIONINFOW*>(&version));
  }

  const VersionKey key;
  std::string name = key.Text(L"ProductName");
  if (name.empty()) name = "Windows";
  // Windows 11 keeps "Windows 10" in its product name: its builds tell.
  if (version.build >= 22000 && name.compare(0, 10, "Windows 10") == 0) {
    name.replace(0, 10, "Windows 11");
  }
  std::string release = key.Text(L"DisplayVersion");
  if (release.empty()) release = key.Text(L"ReleaseId");
  if (!release.empty()) name += " " + release;
  const std::string servicePack = Narrow(version.servicePack, CP_UTF8);
  if (!servicePack.empty()) name += " " + servicePack;
  name += Format(", build %lu", version.build);
  DWORD revision = 0;
  if (key.Number(L"UBR", &revision)) name += Format(".%lu", revision);
  name += Format(" (NT %lu.%lu)", version.major, version.minor);

  SYSTEM_INFO native{};
  GetNativeSystemInfo(&native);
  BOOL wow64 = FALSE;
  IsWow64Process(GetCurrentProcess(), &wow64);
  *runs64 = wow64 != FALSE;
  switch (native.wProcessorArchitecture) {
    case PROCESSOR_ARCHITECTURE_INTEL:
      name += ", 32-bit";
      break;
    case PROCESSOR_ARCHITECTURE_AMD64:
      name += ", 64-bit";
      break;
    case 12:  // PROCESSOR_ARCHITECTURE_ARM64
      name += ", 64-bit ARM";
      break;
    default:
      name += Format(", processor architecture %lu", native.wProcessorArchitecture);
  }
  return name;
}

std::string Text(const uint32_t* words, size_t count) {
  std::string text(reinterpret_cast<const char*>(words), 4 * count);
  text.resize(std::strlen(text.c_str()));
  const size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? "" : text.substr(first);
}

std::string DescribeProcessorText(std::string* form) {
  const ProcessorFeatures features = ThisProcessorFeatures();
  *form = VariantName(VariantFor(features));
  SYSTEM_INFO system{};
  GetSystemInfo(&system);
  std::string text;
  if (CpuidSupported()) {
    uint32_t leaf0[4];
    QueryCpuid(leaf0, 0, 0);
    const uint32_t vendor[3] = {leaf0[1], leaf0[3], leaf0[2]};  // EBX, EDX, ECX
    text = Text(vendor, 3);
    uint32_t extended[4];
    QueryCpuid(extended, 0x80000000u, 0);
    if (extended[0] >= 0x80000004u) {
      uint32_t brand[12];
      for (uint32_t i = 0; i < 3; ++i) QueryCpuid(brand + 4 * i, 0x80000002u + i, 0);
      text += ", " + Text(brand, 12);
    }
    uint32_t leaf1[4];
    QueryCpuid(leaf1, 1, 0);
    text += Format(", signature 0x%08lX", leaf1[0]);
    text += Format(", last-level cache %lu KiB",
                   static_cast<unsigned long>(LastLevelCacheBytes() / 1024));
  } else {
    text = "no CPUID";
  }
  text += std::string(", SSE2 ") + (features.sse2 ? "yes" : "no") + ", SSE3 " +
          (features.sse3 ? "yes" : "no") + ", AVX2 usable " + (features.avx2 ? "yes" : "no");
  text += Format(", %lu logical processors", system.dwNumberOfProcessors);
  return text;
}

}  // namespace

SystemInfo DescribeSystem() {
  SystemInfo info;
  info.windows = DescribeWindows(&info.runs64);
  info.processor = DescribeProcessorText(&info.form);
  return info;
}
