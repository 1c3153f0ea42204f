#include "tests/selftest/runner/report_file.h"

#include <cstdio>

#include "hostkit/win32_error.h"

namespace {

const wchar_t kReportName[] = L"vexelchroma-selftest-report.txt";

}  // namespace

ReportFile::~ReportFile() { Close(); }

bool ReportFile::TryOpen(const std::wstring& path) {
  file_ = CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                      FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file_ == INVALID_HANDLE_VALUE) {
    if (!problem_.empty()) problem_ += "; ";
    problem_ += Win32ErrorText(GetLastError(), Narrow(path, CP_UTF8));
    return false;
  }
  path_ = path;
  problem_.clear();
  // The mark Notepad takes for UTF-8.
  Write("\xEF\xBB\xBF");
  return true;
}

void ReportFile::Open(const std::wstring& path, const std::wstring& folder) {
  if (!path.empty()) {
    TryOpen(path);
    return;
  }
  if (TryOpen(folder + L"\\" + kReportName)) return;
  wchar_t temp[MAX_PATH + 1] = {};
  const DWORD n = GetTempPathW(MAX_PATH + 1, temp);
  if (n > 0 && n <= MAX_PATH) TryOpen(std::wstring(temp, n) + kReportName);
}

void ReportFile::Write(const std::string& bytes) {
  if (file_ == INVALID_HANDLE_VALUE) return;
  DWORD written = 0;
  if (!WriteFile(file_, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) ||
      written != bytes.size()) {
    problem_ = Win32ErrorText(GetLastError(), Narrow(path_, CP_UTF8));
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
  }
}

void ReportFile::Line(const std::string& text) { Write(text + "\r\n"); }

void ReportFile::Output(const std::string& text) {
  std::string lines;
  lines.reserve(text.size() + text.size() / 16);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r')) lines += '\r';
    lines += text[i];
  }
  if (!lines.empty() && lines.back() != '\n') lines += "\r\n";
  Write(lines);
}

bool ReportFile::Close() {
  if (file_ != INVALID_HANDLE_VALUE) {
    CloseHandle(file_);
    file_ = INVALID_HANDLE_VALUE;
    return problem_.empty();
  }
  return !path_.empty() && problem_.empty();
}

std::string ReportFile::LocalTime() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  char text[32];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", t.wYear, t.wMonth, t.wDay,
                t.wHour, t.wMinute, t.wSecond);
  return text;
}
