// Output that appears only when complete: files are written under a
// temporary name beside the target and renamed over it at the end.
#pragma once

#include <cstddef>
#include <string>
#include <utility>

#include "hostkit/win32_error.h"

// Where whole frames go; Write is called from one thread at a time.
class FrameSink {
 public:
  virtual bool Write(const void* data, size_t bytes, std::string* problem) = 0;

 protected:
  ~FrameSink() = default;
};

class OutputFile final : public FrameSink {
 public:
  // `noun` names the file in messages: "the output", "the state file".
  explicit OutputFile(std::string noun = "the output") : noun_(std::move(noun)) {}
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;
  ~OutputFile();  // removes the temporary file unless committed

  // u"-" is stdout, written directly; a name reaches the file system as
  // the command line gave it.
  bool Open(const std::u16string& path, std::string* problem);
  // One system write into a file (several only past 1 GiB), pieces of
  // 32 KiB into a pipe; never a few bytes at a time.
  bool Write(const void* data, size_t bytes, std::string* problem) override;
  bool Commit(std::string* problem);

 private:
  std::string noun_;
  std::u16string path_;
  std::wstring temp_;
  int fd_ = -1;
  void* handle_ = nullptr;
  unsigned long piece_ = kLargestPiece;  // bytes per system write
  static constexpr unsigned long kPipePiece = 32768;
  static constexpr unsigned long kLargestPiece = 1ul << 30;
  bool isStdout_ = false;
};
