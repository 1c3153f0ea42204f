#include "tools/vexelhost/same_file.h"

#include <windows.h>

#include <vector>

namespace {

uint64_t Join(DWORD high, DWORD low) { return uint64_t{high} << 32 | low; }

bool Fill(HANDLE handle, FileIdentity* id) {
  BY_HANDLE_FILE_INFORMATION info = {};
  if (!GetFileInformationByHandle(handle, &info)) return false;
  id->volume = info.dwVolumeSerialNumber;
  id->indexHigh = info.nFileIndexHigh;
  id->indexLow = info.nFileIndexLow;
  id->size = Join(info.nFileSizeHigh, info.nFileSizeLow);
  id->written = Join(info.ftLastWriteTime.dwHighDateTime, info.ftLastWriteTime.dwLowDateTime);
  return true;
}

// The file index alone, from ntdll (found at run time: vexelhost imports
// from KERNEL32, USER32 and msvcrt only), with the size and the last write.
bool FillWithoutVolume(HANDLE handle, FileIdentity* id) {
  struct Status {
    void* status;
    ULONG_PTR information;
  };
  using QueryFile = LONG(WINAPI*)(HANDLE, Status*, void*, ULONG, int);
  const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (ntdll == nullptr) return false;
  const auto query = reinterpret_cast<QueryFile>(
      reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "NtQueryInformationFile")));
  constexpr int kFileInternalInformation = 6;
  Status status = {};
  LARGE_INTEGER index = {};
  DWORD sizeHigh = 0;
  FILETIME written = {};
  if (query == nullptr ||
      query(handle, &status, &index, sizeof index, kFileInternalInformation) != 0) {
    return false;
  }
  const DWORD sizeLow = GetFileSize(handle, &sizeHigh);
  if ((sizeLow == INVALID_FILE_SIZE && GetLastError() != NO_ERROR) ||
      !GetFileTime(handle, nullptr, nullptr, &written)) {
    return false;
  }
  id->indexHigh = static_cast<unsigned long>(index.HighPart);
  id->indexLow = index.LowPart;
  id->volumeKnown = false;
  id->size = Join(sizeHigh, sizeLow);
  id->written = Join(written.dwHighDateTime, written.dwLowDateTime);
  return true;
}

// The file or folder itself, opened for its attributes alone: no sharing
// is denied, nothing is read.
bool Existing(const std::wstring& path, FileIdentity* id) {
  const HANDLE handle = CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return false;
  const bool filled = Fill(handle, id);
  CloseHandle(handle);
  return filled;
}

}  // namespace

FileIdentity IdentifyFile(const std::wstring& path) {
  FileIdentity id;
  if (Existing(path, &id)) {
    id.kind = FileIdentity::Kind::Existing;
    return id;
  }
  const DWORD error = GetLastError();
  if (error != ERROR_FILE_NOT_FOUND) return id;
  // Not there yet: the same folder and the same last part, in the letter
  // case the file system ignores, would make it one file.
  std::vector<wchar_t> full(MAX_PATH);
  wchar_t* last = nullptr;
  DWORD n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), &last);
  if (n >= full.size()) {
    full.resize(n + 1);
    n = GetFullPathNameW(path.c_str(), static_cast<DWORD>(full.size()), full.data(), &last);
  }
  if (n == 0 || n >= full.size() || last == nullptr || *last == L'\0') return id;
  std::wstring name(last);
  const std::wstring folder(full.data(), static_cast<size_t>(last - full.data()));
  if (!Existing(folder, &id)) return id;
  CharUpperBuffW(&name[0], static_cast<DWORD>(name.size()));
  id.name = name;
  id.kind = FileIdentity::Kind::Absent;
  return id;
}

FileIdentity IdentifyHandle(void* handle) {
  FileIdentity id;
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE) return id;
  if (GetFileType(handle) != FILE_TYPE_DISK) {
    id.kind = FileIdentity::Kind::Stream;
  } else if (Fill(handle, &id) || FillWithoutVolume(handle, &id)) {
    id.kind = FileIdentity::Kind::Existing;
  }
  return id;
}

bool SameFile(const FileIdentity& a, const FileIdentity& b) {
  const bool file = a.kind == FileIdentity::Kind::Existing || a.kind == FileIdentity::Kind::Absent;
  const bool volume =
      a.volumeKnown && b.volumeKnown
          ? a.volume == b.volume
          : a.kind == FileIdentity::Kind::Existing && a.size == b.size && a.written == b.written;
  return file && a.kind == b.kind && volume && a.indexHigh == b.indexHigh &&
         a.indexLow == b.indexLow && a.name == b.name;
}

bool MayBeSameFile(const FileIdentity& a, const FileIdentity& b) {
  using Kind = FileIdentity::Kind;
  if (a.kind == Kind::Stream || b.kind == Kind::Stream) return false;
  return a.kind == Kind::Unknown || b.kind == Kind::Unknown || SameFile(a, b);
}
