#include "hostkit/win32_error.h"

#include <windows.h>

std::string FillInserts(const std::string& text, const std::string& subject) {
  const std::string insert = subject.empty() ? "the file" : subject;
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '%' || i + 1 == text.size()) {
      out += text[i];
      continue;
    }
    const char c = text[++i];
    if (c >= '1' && c <= '9') {
      if (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9') ++i;
      // "%1!s!": the printf format of the insert goes with it.
      if (i + 1 < text.size() && text[i + 1] == '!') {
        const size_t close = text.find('!', i + 2);
        if (close != std::string::npos) i = close;
      }
      out += insert;
    } else if (c == '0') {
      break;
    } else if (c == 'n' || c == 'r' || c == 't' || c == 'b') {
      out += ' ';
    } else if (c == '%' || c == '.' || c == '!') {
      out += c;
    } else {
      out += '%';
      out += c;
    }
  }
  return out;
}

std::string Narrow(const std::wstring& text, unsigned codePage) {
  if (text.empty()) return std::string();
  const int size = static_cast<int>(text.size());
  const int n = WideCharToMultiByte(codePage, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(n > 0 ? static_cast<size_t>(n) : 0, '\0');
  if (n > 0) WideCharToMultiByte(codePage, 0, text.data(), size, &out[0], n, nullptr, nullptr);
  return out;
}

std::string Win32ErrorText(unsigned long code, const std::string& subject) {
  wchar_t text[512] = {};
  // Inserts stay unexpanded here: the system's count of them is unknown, so
  // no argument array could be safe.
  const DWORD n = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, text, sizeof text / sizeof text[0], nullptr);
  std::string s;
  for (char c : FillInserts(Narrow(std::wstring(text, n), CP_UTF8), subject)) {
    if (c == '\r' || c == '\n') c = ' ';
    if (c != ' ' || (!s.empty() && s.back() != ' ')) s += c;
  }
  while (!s.empty() && (s.back() == ' ' || s.back() == '.')) s.pop_back();
  if (s.empty()) s = "system error";
  return s + " (error " + std::to_string(code) + ")";
}
