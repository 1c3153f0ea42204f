// vexelhost: a reference host for the plug-in. Loads the DLL, drives it as
// the host application does, and runs it on BMP files or raw bgr24 streams.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "tools/vexelhost/bmp.h"
#include "tools/vexelhost/console_text.h"
#include "tools/vexelhost/frame_stream.h"
#include "tools/vexelhost/frames.h"
#include "tools/vexelhost/options.h"
#include "tools/vexelhost/output_file.h"
#include "tools/vexelhost/plugin_host.h"
#include "tools/vexelhost/same_file.h"
#include "tools/vexelhost/state_file.h"
#include "tools/vexelhost/utf16.h"
#include "version/vx_version.h"

namespace {

enum ExitCode : int {
  ExitOk = 0,
  ExitUsage = 2,
  ExitPlugin = 3,
  ExitInput = 4,
  ExitOutput = 5,
  ExitState = 6,  // the output is complete, the state file was not saved
};

int Fail(int code, const std::string& subject, const std::string& problem) {
  PrintError("vexelhost: " + (subject.empty() ? "" : subject + ": ") + problem + "\n");
  return code;
}

std::string NameOf(const std::u16string& path) { return path == u"-" ? "stdin" : Utf8(path); }
std::string OutNameOf(const std::u16string& path) { return path == u"-" ? "stdout" : Utf8(path); }

double Seconds() {
  LARGE_INTEGER frequency;
  LARGE_INTEGER now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

// How a run over the frames ends: its status, and whether `out` holds an
// output to put in place (complete, or a cut stream's whole frames).
struct Outcome {
  int status;
  bool written;
};

Outcome Failed(int code, const std::string& subject, const std::string& problem) {
  return {Fail(code, subject, problem), false};
}

Outcome RunBmp(PluginHost& host, const Options& options, OutputFile& out) {
  const std::string inputName = Utf8(options.input);
  const std::string outputName = Utf8(options.output);
  FILE* f = _wfopen(Wide(options.input).c_str(), L"rb");
  if (f == nullptr) return Failed(ExitInput, inputName, std::strerror(errno));
  BmpImage image;
  std::string problem;
  const bool read = ReadBmp(f, &image, &problem);
  std::fclose(f);
  if (!read) return Failed(ExitInput, inputName, problem);
  const FrameGeometry& g = image.layout.geometry;
  std::vector<uint8_t> output;
  try {
    output.resize(g.bytes);  // zeroed: the effect leaves row padding alone
  } catch (const std::bad_alloc&) {
    return Failed(ExitInput, inputName, "not enough memory for its pixels");
  }

  if (!out.Open(options.output, &problem)) return Failed(ExitOutput, outputName, problem);
  // Rows stay in the file's order, bottom-up or top-down: the effect treats
  // every row alike.
  host.Process(image.pixels.data(), output.data(), g.width, g.height, g.step);
  const std::vector<uint8_t> outHead = MakeBmpHead(g, image.layout.topDown);
  if (!out.Write(outHead.data(), outHead.size(), &problem) ||
      !out.Write(output.data(), output.size(), &problem)) {
    return Failed(ExitOutput, outputName, problem);
  }
  return {ExitOk, true};
}

class Progress {
 public:
  explicit Progress(const FrameGeometry& g)
      : geometry_(g), start_(Seconds()), live_(_isatty(_fileno(stderr)) != 0) {
    last_ = start_;
  }
  void Frame() {
    ++frames_;
    if (!live_) return;
    const double now = Seconds();
    if (now - last_ < 0.25) return;
    last_ = now;
    Print("\r");
  }
  void Done() { Print(live_ ? "\r" : "", "\n"); }

 private:
  void Print(const char* lead, const char* end = "") {
    const double elapsed = Seconds() - start_;
    const double rate = elapsed > 0 ? static_cast<double>(frames_) / elapsed : 0.0;
    char line[160];
    std::snprintf(line, sizeof line,
                  "%svexelhost: %llu frames of %dx%d, %.1f frames/s, %.2f s elapsed%s", lead,
                  static_cast<unsigned long long>(frames_), geometry_.width, geometry_.height, rate,
                  elapsed, end);
    PrintError(line);
  }
  FrameGeometry geometry_;
  double start_;
  double last_;
  bool live_;
  unsigned long long frames_ = 0;
};

Outcome RunStream(PluginHost& host, const Options& options, OutputFile& out) {
  FrameGeometry g;
  std::string problem;
  if (!MakeGeometry(options.width, options.height, &g, &problem)) {
    return Failed(ExitUsage, "--size", problem);
  }
  int fd = _fileno(stdin);
  if (options.input != u"-") {
    fd = _wopen(Wide(options.input).c_str(), _O_RDONLY | _O_BINARY);
    if (fd < 0) return Failed(ExitInput, NameOf(options.input), std::strerror(errno));
  }
  if (!out.Open(options.output, &problem)) {
    if (options.input != u"-") _close(fd);
    return Failed(ExitOutput, OutNameOf(options.output), problem);
  }
  Progress progress(g);
  const StreamResult r = StreamFrames(
      g, reinterpret_cast<HANDLE>(_get_osfhandle(fd)), out,
      [&](uint8_t* frame) { host.Process(frame, frame, g.width, g.height, g.step); },
      [&] { progress.Frame(); });
  progress.Done();
  // Closed before the output replaces a file: it may be that very file,
  // under its name or as stdin redirected from it.
  _close(fd);
  int status = ExitOk;
  switch (r.end) {
    case StreamResult::End::Done:
      break;
    case StreamResult::End::Truncated:
      status = Fail(ExitInput, NameOf(options.input),
                    "truncated: frame " + std::to_string(r.truncatedFrame) + " has " +
                        std::to_string(r.truncatedBytes) + " of " +
                        std::to_string(g.packedRow * static_cast<size_t>(g.height)) + " bytes (" +
                        std::to_string(g.width) + "x" + std::to_string(g.height) + " bgr24)");
      break;
    case StreamResult::End::ReadFailed:
      status = Fail(ExitInput, NameOf(options.input), r.problem);
      break;
    case StreamResult::End::NoMemory:
      return Failed(ExitInput, NameOf(options.input), r.problem);
    case StreamResult::End::WriteFailed:
      return Failed(ExitOutput, OutNameOf(options.output), r.problem);
  }
  // An input that ended early leaves the whole frames before its end, in a
  // file as in a pipe.
  return {status, true};
}

// A state file that is the input or the output would be read as one or
// written over the other: refused, whatever name reaches it. ('-' is a
// standard stream, never the state file's name.)
int CheckStateFile(const Options& options) {
  const FileIdentity state = IdentifyFile(Wide(options.state));
  const struct {
    const std::u16string& name;
    const char* role;
  } others[] = {{options.input, "input"}, {options.output, "output"}};
  for (const auto& other : others) {
    if (other.name != u"-" && SameFile(state, IdentifyFile(Wide(other.name)))) {
      return Fail(
          ExitUsage, "--state " + Utf8(options.state),
          std::string("the same file as the ") + other.role + " '" + Utf8(other.name) + "'");
    }
  }
  return ExitOk;
}

FileIdentity StandardStream(FILE* stream) {
  return IdentifyHandle(reinterpret_cast<void*>(_get_osfhandle(_fileno(stream))));
}

// stdout redirected into the input (a shell's >> or <> on it) would be
// written while it is read, without end for an append: refused before any
// work.
int CheckStdout(const Options& options) {
  if (options.output != u"-") return ExitOk;
  const bool fromStdin = options.input == u"-";
  const FileIdentity input = fromStdin ? StandardStream(stdin) : IdentifyFile(Wide(options.input));
  if (!SameFile(input, StandardStream(stdout))) return ExitOk;
  return Fail(ExitUsage, "stdout",
              fromStdin ? "the same file as stdin"
                        : "the same file as the input '" + Utf8(options.input) + "'");
}

// Whether the output may be the input under another name: a file the file
// system takes for it, or one it cannot tell apart. (stdout holds nothing
// back; stdin may be a file redirected from the output.)
bool OutputMayBeInput(const Options& options) {
  if (options.output == u"-") return false;
  const FileIdentity input =
      options.input == u"-" ? StandardStream(stdin) : IdentifyFile(Wide(options.input));
  return MayBeSameFile(input, IdentifyFile(Wide(options.output)));
}

// Puts the output in place and saves the state. An output that is the input
// stays as it was when the run fails, so there the state file is written
// before the output replaces the input, and a state that cannot be saved
// stops the run first.
int Finish(const Options& options, int32_t state, OutputFile& out, int status, bool outputIsInput) {
  const std::string outputName = OutNameOf(options.output);
  std::string problem;
  if (status != ExitOk) {
    if (outputIsInput) {
      return Fail(status, outputName,
                  "not written: it is the input, which a failed run leaves as it was");
    }
    if (!out.Commit(&problem)) return Fail(ExitOutput, outputName, problem);
    return status;
  }
  const bool saving = !options.state.empty();
  OutputFile stateFile("the state file");
  const bool staged = !saving || StageStateFile(stateFile, options.state, state, &problem);
  if (!staged && outputIsInput) {
    return Fail(ExitState, Utf8(options.state),
                problem + " (the output is the input, left as it was)");
  }
  std::string outProblem;
  if (!out.Commit(&outProblem)) return Fail(ExitOutput, outputName, outProblem);
  if (saving && (!staged || !stateFile.Commit(&problem))) {
    return Fail(ExitState, Utf8(options.state), problem + " (the output is complete)");
  }
  return ExitOk;
}

int Run(const Options& options) {
  const int checked = CheckStdout(options);
  if (checked != ExitOk) return checked;
  int32_t savedState = 0;
  bool haveState = false;
  if (!options.state.empty()) {
    const int status = CheckStateFile(options);
    if (status != ExitOk) return status;
    std::string problem;
    switch (ReadStateFile(options.state, &savedState, &problem)) {
      case StateRead::Ok:
        haveState = true;
        break;
      case StateRead::Missing:
        break;
      case StateRead::Failed:
        return Fail(ExitInput, Utf8(options.state), problem);
    }
  }

  const std::wstring pluginPath =
      options.plugin.empty() ? WidePluginBesideProgram() : Wide(options.plugin);
  const std::string pluginName = Utf8(Units(pluginPath));
  PluginHost host(options.trace);
  std::string problem;
  if (!host.Load(pluginPath, &problem)) return Fail(ExitPlugin, pluginName, problem);

  // Every --channel value must name a choice, wherever it stands; the last
  // one is set.
  int32_t channel = 0;
  if (!options.channels.empty()) {
    if (host.Choices().empty()) {
      return Fail(ExitPlugin, pluginName, "the plug-in registered no channel choices");
    }
    std::string names;
    for (const ChannelChoice& c : host.Choices()) names += (names.empty() ? "" : ", ") + c.label;
    for (const std::string& wanted : options.channels) {
      const ChannelChoice* found = nullptr;
      for (const ChannelChoice& c : host.Choices()) {
        if (SameName(c.label, wanted)) found = &c;
      }
      if (found == nullptr) {
        return Fail(ExitUsage, "",
                    "unknown channel '" + wanted + "' (the plug-in offers " + names + ")");
      }
      channel = found->value;
    }
  }
  if (haveState) host.RestoreState(savedState);
  if (!options.channels.empty()) host.SetChannel(channel);
  if (options.dialog && !host.RunDialog(&problem)) return Fail(ExitPlugin, pluginName, problem);
  if (options.trace || options.dialog) host.Channel();

  const bool outputIsInput = OutputMayBeInput(options);
  OutputFile out;
  const Outcome run = options.raw ? RunStream(host, options, out) : RunBmp(host, options, out);
  if (!run.written) return run.status;
  return Finish(options, options.state.empty() ? 0 : host.SaveState(), out, run.status,
                outputIsInput);
}

}  // namespace

// The command line in UTF-16, as Windows holds it: no name passes through
// the ANSI code page, whose best-fit mapping could turn it into another.
int wmain(int argc, wchar_t** argv) {
  // Raw frames must pass unchanged: no text-mode line-ending conversion.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  std::vector<std::u16string> args;
  for (int i = 1; i < argc; ++i) args.push_back(Units(argv[i]));
  Options options;
  std::string problem;
  if (!ParseOptions(args, &options, &problem)) {
    PrintError("vexelhost: " + problem + "\nTry 'vexelhost --help'.\n");
    return ExitUsage;
  }
  if (options.help) {
    std::fputs(UsageText().c_str(), stdout);
    return ExitOk;
  }
  if (options.version) {
    std::printf("vexelhost %s\n", VX_VERSION);
    return ExitOk;
  }
  return Run(options);
}
