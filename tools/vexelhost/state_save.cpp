// Saving goes through the tool's Win32 output file, so it stays out of the
// portable part (state_file.cpp) that the native tree fuzzes.
#include "output_file.h"
#include "state_file.h"

bool WriteStateFile(const std::string& path, int32_t channel, std::string* problem) {
  uint8_t bytes[kStateBytes];
  EncodeState(channel, bytes);
  OutputFile out("the state file");
  return out.Open(path, problem) && out.Write(bytes, sizeof bytes, problem) && out.Commit(problem);
}
