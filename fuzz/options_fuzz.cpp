// vexelhost's command line on any argument vector: the input's bytes split at
// NUL, as the arguments reach a program. Either a one-line refusal, or options
// that hold together (a frame size the tool takes, '-' only for raw frames)
// and that, written back as a command line, parse to the same options.
#include <cstdint>
#include <string>
#include <vector>

#include "finding.h"
#include "frames.h"
#include "options.h"

namespace {

std::vector<std::string> Arguments(const uint8_t* data, size_t size) {
  std::vector<std::string> args;
  std::string arg;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      args.push_back(arg);
      arg.clear();
    } else {
      arg += static_cast<char>(data[i]);
    }
  }
  if (!arg.empty()) args.push_back(arg);
  return args;
}

std::string Shown(const std::vector<std::string>& args) {
  std::string line;
  for (const std::string& a : args) line += (line.empty() ? "'" : " '") + a + "'";
  return line;
}

// The options as one canonical command line.
std::vector<std::string> Written(const Options& o) {
  std::vector<std::string> args;
  if (o.trace) args.push_back("--trace");
  if (o.dialog) args.push_back("--dialog");
  if (o.help) args.push_back("--help");
  if (o.version) args.push_back("--version");
  if (!o.plugin.empty()) args.push_back("--plugin=" + o.plugin);
  if (!o.channel.empty()) args.push_back("--channel=" + o.channel);
  if (!o.state.empty()) args.push_back("--state=" + o.state);
  if (o.raw) args.push_back("--size=" + std::to_string(o.width) + "x" + std::to_string(o.height));
  if (!o.help && !o.version) {
    args.push_back("--");
    args.push_back(o.input);
    args.push_back(o.output);
  }
  return args;
}

bool Same(const Options& a, const Options& b) {
  return a.plugin == b.plugin && a.channel == b.channel && a.state == b.state &&
         a.input == b.input && a.output == b.output && a.raw == b.raw && a.width == b.width &&
         a.height == b.height && a.trace == b.trace && a.dialog == b.dialog && a.help == b.help &&
         a.version == b.version;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<std::string> args = Arguments(data, size);
  Options options;
  std::string problem;
  if (!ParseOptions(args, &options, &problem)) {
    // A reason quotes the argument it is about, line breaks and all.
    bool quotesLines = false;
    for (const std::string& a : args) quotesLines |= a.find('\n') != std::string::npos;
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
             (options.input == "-" || options.output == "-")) {
    Finding(Shown(args) + ": '-' accepted without --size");
  }
  const std::vector<std::string> again = Written(options);
  Options reparsed;
  if (!ParseOptions(again, &reparsed, &problem)) {
    Finding(Shown(args) + ": written back as " + Shown(again) + ", refused: " + problem);
  }
  if (!Same(options, reparsed)) {
    Finding(Shown(args) + ": written back as " + Shown(again) + ", parses to other options");
  }
  return 0;
}
