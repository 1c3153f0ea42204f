#include "tools/vexelhost/output_file.h"

#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/vexelhost/utf16.h"

OutputFile::~OutputFile() {
  if (fd_ >= 0 && !isStdout_) {
    _close(fd_);
    DeleteFileW(temp_.c_str());
  }
}

bool OutputFile::Open(const std::u16string& path, std::string* problem) {
  path_ = path;
  if (path == u"-") {
    isStdout_ = true;
    fd_ = _fileno(stdout);
  } else {
    temp_ = Wide(path) + L".vexelhost-" + std::to_wstring(GetCurrentProcessId()) + L".tmp";
    fd_ = _wopen(temp_.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, _S_IREAD | _S_IWRITE);
    if (fd_ < 0) {
      *problem = "cannot create " + noun_ + ": " + std::string(std::strerror(errno));
      return false;
    }
  }
  // Written with WriteFile, past the C runtime's buffering, which leaves a
  // character device unbuffered. Into a pipe in pieces of half what it
  // holds: the consumer drains one while the next goes in, where a whole
  // frame at once leaves the writer waiting for the pipe to empty before
  // every further piece of it.
  handle_ = reinterpret_cast<void*>(_get_osfhandle(fd_));
  piece_ = GetFileType(handle_) == FILE_TYPE_PIPE ? kPipePiece : kLargestPiece;
  return true;
}

bool OutputFile::Write(const void* data, size_t bytes, std::string* problem) {
  const auto* p = static_cast<const char*>(data);
  while (bytes > 0) {
    const DWORD chunk = bytes > piece_ ? piece_ : static_cast<DWORD>(bytes);
    DWORD written = 0;
    if (!WriteFile(handle_, p, chunk, &written, nullptr) || written == 0) {
      const DWORD error = written == 0 && GetLastError() == 0 ? ERROR_WRITE_FAULT : GetLastError();
      *problem = "cannot write " + noun_ + ": " +
                 Win32ErrorText(error, isStdout_ ? "stdout" : Utf8(path_));
      return false;
    }
    p += written;
    bytes -= written;
  }
  return true;
}

bool OutputFile::Commit(std::string* problem) {
  if (isStdout_) return true;  // nothing is held back
  const bool closed = _close(fd_) == 0;
  const int closeErrno = errno;
  fd_ = -1;
  if (!closed) {
    DeleteFileW(temp_.c_str());
    *problem = "cannot write " + noun_ + ": " + std::string(std::strerror(closeErrno));
    return false;
  }
  if (!MoveFileExW(temp_.c_str(), Wide(path_).c_str(), MOVEFILE_REPLACE_EXISTING)) {
    const DWORD error = GetLastError();
    DeleteFileW(temp_.c_str());
    *problem = "cannot replace " + noun_ + ": " + Win32ErrorText(error, Utf8(path_));
    return false;
  }
  return true;
}
