#include "tools/vexelhost/console_text.h"

#include <windows.h>

#include <cstdio>

namespace {

void Print(DWORD which, FILE* stream, const std::string& text) {
  const HANDLE handle = GetStdHandle(which);
  DWORD mode = 0;
  if (!text.empty() && GetConsoleMode(handle, &mode)) {
    const int size = static_cast<int>(text.size());
    std::wstring wide(text.size(), L'\0');  // never more units than bytes
    const int n = MultiByteToWideChar(CP_UTF8, 0, text.data(), size, &wide[0], size);
    DWORD written = 0;
    if (n > 0 && WriteConsoleW(handle, wide.data(), static_cast<DWORD>(n), &written, nullptr)) {
      return;
    }
  }
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

void PrintError(const std::string& text) { Print(STD_ERROR_HANDLE, stderr, text); }

void PrintOutput(const std::string& text) { Print(STD_OUTPUT_HANDLE, stdout, text); }
