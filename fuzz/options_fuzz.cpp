// vexelhost's command line on any argument vector: the input's bytes split at
// NUL, as the arguments reach a program, each byte an ASCII unit but 0x80 to
// 0xFF, which takes the next two bytes as one UTF-16 unit (surrogate halves
// included), and 0x01, which takes the next byte as the name of an option of
// the table (so every option is reached, whatever the dictionary holds).
// Either a one-line refusal, or options that hold together (a frame size the
// tool takes, '-' only for raw frames) and that, written back as a command
// line through the table, parse to the same options, every field of them.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/finding.h"
#include "tools/vexelhost/frames.h"
#include "tools/vexelhost/options.h"
#include "tools/vexelhost/utf16.h"

namespace {

std::vector<std::u16string> Arguments(const uint8_t* data, size_t size) {
  std::vector<std::u16string> args;
  std::u16string arg;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(arg);
      arg.clear();
    } else if (data[i] == 0x01 && i + 1 < size) {
      const std::vector<OptionRow>& table = OptionTable();
      const char* name = table[data[++i] % table.size()].name;
      arg.append(name, name + std::char_traits<char>::length(name));
    } else if (data[i] < 0x80) {
      arg += static_cast<char16_t>(data[i]);
    } else if (i + 2 < size) {
      arg += static_cast<char16_t>(data[i + 1] | data[i + 2] << 8);
      i += 2;
    }
  }
  if (!arg.empty()) args.push_back(arg);
  return args;
}

std::string Shown(const std::vector<std::u16string>& args) {
  std::string line;
  for (const std::u16string& a : args) line += (line.empty() ? "'" : " '") + Utf8(a) + "'";
  return line;
}

std::u16string Units(const std::string& ascii) {
  return std::u16string(ascii.begin(), ascii.end());
}

// The options as one canonical command line: each option of the table with
// the values it gives back, then the operands.
std::vector<std::u16string> Written(const Options& o) {
  std::vector<std::u16string> args;
  for (const OptionRow& row : OptionTable()) {
    for (const std::u16string& value : row.given(o)) {
      args.push_back(Units(row.name) + (row.value != nullptr ? u"=" + value : u""));
    }
  }
  if (!o.help && !o.version) {
    args.push_back(u"--");
    args.push_back(o.input);
    args.push_back(o.output);
  }
  return args;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::u16string> args = Arguments(data, size);
  Options options;
  std::string problem;
  if (!ParseOptions(args, &options, &problem)) {
    // A reason quotes the argument it is about, line breaks and all.
    bool quotesLines = false;
    for (const std::u16string& a : args) quotesLines |= a.find(u'\n') != std::u16string::npos;
    if (!quotesLines) ExpectOneLine(Shown(args).c_str(), problem);
    if (problem.empty()) Finding(Shown(args) + ": refused without a reason");
    return 0;
  }
  if (options.raw) {
    FrameGeometry g;
    std::string why;
    if (!MakeGeometry(options.width, options.height, &g, &why)) {
      Finding(Shown(args) + ": accepted a frame size the tool refuses: " + why);
    }
  } else if (!options.help && !options.version &&
             (options.input == u"-" || options.output == u"-")) {
    Finding(Shown(args) + ": '-' accepted without --size");
  }

  const std::vector<std::u16string> again = Written(options);
  Options reparsed;
  if (!ParseOptions(again, &reparsed, &problem)) {
    Finding(Shown(args) + ": written back as " + Shown(again) + ", refused: " + problem);
  }
  if (!(reparsed == options)) {
    const std::vector<std::u16string> third = Written(reparsed);
    Finding(Shown(args) + ": written back as " + Shown(again) + ", parses to other options" +
            (third == again ? " (in a field that no option of the table gives back)"
                            : ", written back as " + Shown(third)));
  }
  return 0;
}
