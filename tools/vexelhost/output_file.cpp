#include "output_file.h"

#include <windows.h>

#include <cerrno>
#include <cstring>

std::string Win32ErrorText(unsigned long code) {
  char text[512] = {};
  const DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                                 nullptr, code, 0, text, sizeof text, nullptr);
  std::string s(text, n);
  while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ' ||
                        s.back() == '.')) {
    s.pop_back();
  }
  if (s.empty()) s = "system error";
  return s + " (error " + std::to_string(code) + ")";
}

OutputFile::~OutputFile() {
  if (file_ != nullptr && !isStdout_) {
    std::fclose(file_);
    DeleteFileA(temp_.c_str());
  }
}

bool OutputFile::Open(const std::string& path, std::string* problem) {
  path_ = path;
  if (path == "-") {
    isStdout_ = true;
    file_ = stdout;
    return true;
  }
  temp_ = path + ".vexelhost-" + std::to_string(GetCurrentProcessId()) + ".tmp";
  file_ = std::fopen(temp_.c_str(), "wb");
  if (file_ == nullptr) {
    *problem = "cannot create the output: " + std::string(std::strerror(errno));
    return false;
  }
  return true;
}

bool OutputFile::Write(const void* data, size_t bytes, std::string* problem) {
  if (std::fwrite(data, 1, bytes, file_) != bytes) {
    *problem = "cannot write the output: " + std::string(std::strerror(errno));
    return false;
  }
  return true;
}

bool OutputFile::Commit(std::string* problem) {
  if (isStdout_) {
    if (std::fflush(stdout) != 0) {
      *problem = "cannot write the output: " + std::string(std::strerror(errno));
      return false;
    }
    return true;
  }
  const bool flushed = std::fflush(file_) == 0;
  const int flushErrno = errno;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!flushed || !closed) {
    DeleteFileA(temp_.c_str());
    *problem = "cannot write the output: " + std::string(std::strerror(flushed ? errno : flushErrno));
    return false;
  }
  if (!MoveFileExA(temp_.c_str(), path_.c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const DWORD error = GetLastError();
    DeleteFileA(temp_.c_str());
    *problem = "cannot replace the output: " + Win32ErrorText(error);
    return false;
  }
  return true;
}
