// Whether two names reach one file, by what the file system says rather
// than by their spelling: another spelling, a short name or a hard link
// reaches the same file.
#pragma once

#include <string>

struct FileIdentity {
  enum class Kind { Unknown, Existing, Absent };
  Kind kind = Kind::Unknown;
  // Existing: the file's volume and index. Absent: those of its folder.
  unsigned long volume = 0;
  unsigned long indexHigh = 0;
  unsigned long indexLow = 0;
  std::wstring name;  // Absent: the last part of the name, in capitals
};

// A name as the command line gives it.
FileIdentity IdentifyFile(const std::wstring& path);

// False when either is Unknown.
bool SameFile(const FileIdentity& a, const FileIdentity& b);
