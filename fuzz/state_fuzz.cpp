// vexelhost's state-file reader on any bytes: accepted exactly when they are
// 4 bytes holding a channel (0, 1 or 2, little-endian), which then encode back
// to the same bytes; read from a file, the same verdict and reason.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz/finding.h"
#include "tools/vexelhost/state_file.h"

namespace {

// One file per fuzzing process, in TMPDIR (else /tmp), removed at exit.
std::string scratch;

const char* ScratchPath() {
  static const bool made = [] {
    const char* dir = std::getenv("TMPDIR");
    scratch = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/vx-state-fuzz-XXXXXX";
    const int fd = mkstemp(&scratch[0]);
    if (fd < 0) Finding("cannot make a scratch file " + scratch);
    close(fd);
    return std::atexit([] { std::remove(scratch.c_str()); }) == 0;
  }();
  (void)made;
  return scratch.c_str();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  int32_t channel = -1;
  std::string problem;
  const bool ok = ParseState(data, size, &channel, &problem);
  const bool valid =
      size == kStateBytes && data[1] == 0 && data[2] == 0 && data[3] == 0 && data[0] <= 2;
  if (ok != valid) {
    Finding(std::string(valid ? "refused" : "accepted") + " " + std::to_string(size) +
            " bytes starting " + std::to_string(size != 0 ? data[0] : -1) + ": " + problem);
  }
  if (!ok) {
    ExpectOneLine("refusal", problem);
  } else {
    if (channel != data[0]) {
      Finding("expected channel " + std::to_string(data[0]) + ", got " + std::to_string(channel));
    }
    uint8_t bytes[kStateBytes];
    EncodeState(channel, bytes);
    if (std::memcmp(bytes, data, kStateBytes) != 0) {
      Finding("channel " + std::to_string(channel) + " encodes to other bytes");
    }
  }

  const char* path = ScratchPath();
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr || std::fwrite(data, 1, size, f) != size || std::fclose(f) != 0) {
    Finding(std::string("cannot write the scratch file ") + path);
  }
  int32_t fromFile = -1;
  std::string fileProblem;
  f = std::fopen(path, "rb");
  if (f == nullptr) Finding(std::string("cannot read the scratch file ") + path);
  const bool read = ReadState(f, &fromFile, &fileProblem);
  std::fclose(f);
  if (read != ok || (ok && fromFile != channel) || fileProblem != problem) {
    Finding("from a file: expected " + std::string(ok ? "channel " : "refusal ") +
            (ok ? std::to_string(channel) : "'" + problem + "'") + ", got " +
            (read ? "channel " + std::to_string(fromFile) : "'" + fileProblem + "'"));
  }
  return 0;
}
