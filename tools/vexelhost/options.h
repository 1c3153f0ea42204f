// The command line of vexelhost.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Options {
  std::string plugin;   // empty: the DLL beside the tool
  std::string channel;  // empty: leave the plug-in's channel as it is
  std::string state;    // empty: no state file
  std::string input;    // "-" is stdin
  std::string output;   // "-" is stdout
  bool raw = false;     // --size given: raw bgr24 frames instead of BMP files
  int32_t width = 0;
  int32_t height = 0;
  bool trace = false;
  bool dialog = false;
  bool help = false;
  bool version = false;
};

// Parses the arguments after the program name. On failure `problem` is one
// line for the user.
bool ParseOptions(const std::vector<std::string>& args, Options* options, std::string* problem);

// "WxH" with two positive decimal numbers, nothing else.
bool ParseSize(const std::string& text, int64_t* width, int64_t* height);

// Case-insensitive ASCII comparison, for channel names against the labels.
bool SameName(const std::string& a, const std::string& b);

extern const char kUsage[];
