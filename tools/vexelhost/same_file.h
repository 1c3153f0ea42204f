// Whether two names reach one file, by what the file system says rather
// than by their spelling: another spelling, a short name or a hard link
// reaches the same file.
#pragma once

#include <cstdint>
#include <string>

struct FileIdentity {
  // Stream: a pipe, a console or a device, which no file name reaches.
  enum class Kind { Unknown, Existing, Absent, Stream };
  Kind kind = Kind::Unknown;
  // Existing: the file's volume and index. Absent: those of its folder.
  unsigned long volume = 0;
  unsigned long indexHigh = 0;
  unsigned long indexLow = 0;
  // Wine answers no volume for the standard streams a Unix shell redirected
  // from a file; the file's size and last write then stand in for it.
  bool volumeKnown = true;
  uint64_t size = 0;
  uint64_t written = 0;
  std::wstring name;  // Absent: the last part of the name, in capitals
};

// A name as the command line gives it.
FileIdentity IdentifyFile(const std::wstring& path);

// What an open handle reads or writes (a standard stream, say).
FileIdentity IdentifyHandle(void* handle);

// False when either is Unknown or a Stream.
bool SameFile(const FileIdentity& a, const FileIdentity& b);

// True unless both are known and differ: what cannot be told apart may be
// one file.
bool MayBeSameFile(const FileIdentity& a, const FileIdentity& b);
