// Output that appears only when complete: files are written under a
// temporary name beside the target and renamed over it at the end.
#pragma once

#include <cstdio>
#include <string>

class OutputFile {
 public:
  OutputFile() = default;
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // removes the temporary file unless committed

  // "-" is stdout, written directly.
  bool Open(const std::string& path, std::string* problem);
  bool Write(const void* data, size_t bytes, std::string* problem);
  bool Commit(std::string* problem);

 private:
  std::string path_;
  std::string temp_;
  FILE* file_ = nullptr;
  bool isStdout_ = false;
};

// The system's text for a Win32 error code, one line.
std::string Win32ErrorText(unsigned long code);
