// State files by name: opened through the wide functions and saved through
// the tool's Win32 output file, so they stay out of the portable part
// (state_file.cpp) that the native tree fuzzes.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "tools/vexelhost/output_file.h"
#include "tools/vexelhost/state_file.h"
#include "tools/vexelhost/utf16.h"

StateRead ReadStateFile(const std::u16string& path, int32_t* channel, std::string* problem) {
  FILE* f = _wfopen(Wide(path).c_str(), L"rb");
  if (f == nullptr) {
    if (errno == ENOENT) return StateRead::Missing;
    *problem = "cannot read the state file: " + std::string(std::strerror(errno));
    return StateRead::Failed;
  }
  const bool ok = ReadState(f, channel, problem);
  std::fclose(f);
  return ok ? StateRead::Ok : StateRead::Failed;
}

bool StageStateFile(OutputFile& out, const std::u16string& path, int32_t channel,
                    std::string* problem) {
  uint8_t bytes[kStateBytes];
  EncodeState(channel, bytes);
  return out.Open(path, problem) && out.Write(bytes, sizeof bytes, problem);
}
