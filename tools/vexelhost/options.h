// The command line of vexelhost.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Names stay as the command line gave them, in UTF-16 units; a repeated
// option's last value counts, but every value is checked.
struct Options {
  std::u16string plugin;  // empty: the DLL beside the tool
  // Every --channel value in order, each ASCII; the plug-in's labels judge
  // them all, the last one is set. Empty: the plug-in's channel stays.
  std::vector<std::string> channels;
  std::u16string state;   // empty: no state file
  std::u16string input;   // u"-" is stdin
  std::u16string output;  // u"-" is stdout
  bool raw = false;       // --size given: raw bgr24 frames instead of BMP files
  int32_t width = 0;
  int32_t height = 0;
  bool trace = false;
  bool dialog = false;
  bool help = false;
  bool version = false;

  // Every field: the options fuzzer's round trip compares them all.
  bool operator==(const Options&) const = default;
};

// One row an option. The parser, the usage text and the options fuzzer's
// round trip all read the table, so an option is a row (and its docs and
// tests).
struct OptionRow {
  const char* name;   // "--size"
  const char* value;  // the value's name in the usage text; null: a switch, which takes none
  // Its lines in the usage text, '\n' between them; null: named on the line
  // of the row before.
  const char* help;
  // Takes one occurrence (a switch's value is empty); false refuses it, with
  // `problem` one line for the user.
  bool (*take)(const std::u16string& value, Options* options, std::string* problem);
  // The values that, each taken in turn, give `options` what it holds for
  // this option; none when it holds nothing for it.
  std::vector<std::u16string> (*given)(const Options& options);
};

const std::vector<OptionRow>& OptionTable();

// Parses the arguments after the program name. On failure `problem` is one
// line for the user.
bool ParseOptions(const std::vector<std::u16string>& args, Options* options, std::string* problem);

// "WxH" with two decimal numbers in ASCII digits, nothing else.
bool ParseSize(const std::u16string& text, int64_t* width, int64_t* height);

// Case-insensitive ASCII comparison, for channel names against the labels.
bool SameName(const std::string& a, const std::string& b);

// What --help prints.
std::string UsageText();
