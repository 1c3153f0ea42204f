#include "tools/vexelhost/state_file.h"

#include <cstdio>
#include <cstring>

bool ParseState(const uint8_t* bytes, size_t length, int32_t* channel, std::string* problem) {
  if (length != kStateBytes) {
    *problem = "not a state file: expected 4 bytes, found " +
               (length > kStateBytes ? std::string("more") : std::to_string(length));
    return false;
  }
  const uint32_t u = static_cast<uint32_t>(bytes[0]) | static_cast<uint32_t>(bytes[1]) << 8 |
                     static_cast<uint32_t>(bytes[2]) << 16 | static_cast<uint32_t>(bytes[3]) << 24;
  int32_t value;
  std::memcpy(&value, &u, sizeof value);
  // The plug-in would drop any other value and keep its channel, which the
  // save at the end would then write over the user's file.
  if (value < 0 || value > 2) {
    *problem = "not a state file: it holds " + std::to_string(value) +
               ", not a channel (0 red, 1 green, 2 blue)";
    return false;
  }
  *channel = value;
  return true;
}

void EncodeState(int32_t channel, uint8_t bytes[kStateBytes]) {
  uint32_t u;
  std::memcpy(&u, &channel, sizeof u);
  for (size_t i = 0; i < kStateBytes; ++i) bytes[i] = static_cast<uint8_t>(u >> (8 * i));
}

bool ReadState(FILE* file, int32_t* channel, std::string* problem) {
  uint8_t bytes[kStateBytes + 1];
  const size_t n = std::fread(bytes, 1, sizeof bytes, file);
  return ParseState(bytes, n, channel, problem);
}
