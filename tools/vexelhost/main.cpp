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

#include "bmp.h"
#include "frame_stream.h"
#include "frames.h"
#include "options.h"
#include "output_file.h"
#include "plugin_host.h"
#include "state_file.h"
#include "vx_version.h"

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
  if (subject.empty()) {
    std::fprintf(stderr, "vexelhost: %s\n", problem.c_str());
  } else {
    std::fprintf(stderr, "vexelhost: %s: %s\n", subject.c_str(), problem.c_str());
  }
  return code;
}

std::string NameOf(const std::string& path) { return path == "-" ? "stdin" : path; }
std::string OutNameOf(const std::string& path) { return path == "-" ? "stdout" : path; }

double Seconds() {
  LARGE_INTEGER frequency;
  LARGE_INTEGER now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&now);
  return static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

int RunBmp(PluginHost& host, const Options& options) {
  FILE* f = std::fopen(options.input.c_str(), "rb");
  if (f == nullptr) return Fail(ExitInput, options.input, std::strerror(errno));
  BmpImage image;
  std::string problem;
  const bool read = ReadBmp(f, &image, &problem);
  std::fclose(f);
  if (!read) return Fail(ExitInput, options.input, problem);
  const FrameGeometry& g = image.layout.geometry;
  std::vector<uint8_t> output;
  try {
    output.resize(g.bytes);  // zeroed: the effect leaves row padding alone
  } catch (const std::bad_alloc&) {
    return Fail(ExitInput, options.input, "not enough memory for its pixels");
  }

  OutputFile out;
  if (!out.Open(options.output, &problem)) return Fail(ExitOutput, options.output, problem);
  // Rows stay in the file's order, bottom-up or top-down: the effect treats
  // every row alike.
  host.Process(image.pixels.data(), output.data(), g.width, g.height, g.step);
  const std::vector<uint8_t> outHead = MakeBmpHead(g, image.layout.topDown);
  if (!out.Write(outHead.data(), outHead.size(), &problem) ||
      !out.Write(output.data(), output.size(), &problem) || !out.Commit(&problem)) {
    return Fail(ExitOutput, options.output, problem);
  }
  return ExitOk;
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
  void Done() {
    Print(live_ ? "\r" : "");
    std::fputc('\n', stderr);
  }

 private:
  void Print(const char* lead) {
    const double elapsed = Seconds() - start_;
    const double rate = elapsed > 0 ? static_cast<double>(frames_) / elapsed : 0.0;
    std::fprintf(stderr, "%svexelhost: %llu frames of %dx%d, %.1f frames/s, %.2f s elapsed", lead,
                 static_cast<unsigned long long>(frames_), geometry_.width, geometry_.height, rate,
                 elapsed);
    std::fflush(stderr);
  }
  FrameGeometry geometry_;
  double start_;
  double last_;
  bool live_;
  unsigned long long frames_ = 0;
};

int RunStream(PluginHost& host, const Options& options) {
  FrameGeometry g;
  std::string problem;
  if (!MakeGeometry(options.width, options.height, &g, &problem)) {
    return Fail(ExitUsage, "--size", problem);
  }
  int fd = _fileno(stdin);
  if (options.input != "-") {
    fd = _open(options.input.c_str(), _O_RDONLY | _O_BINARY);
    if (fd < 0) return Fail(ExitInput, options.input, std::strerror(errno));
  }
  OutputFile out;
  if (!out.Open(options.output, &problem)) return Fail(ExitOutput, options.output, problem);
  Progress progress(g);
  const StreamResult r = StreamFrames(
      g, reinterpret_cast<HANDLE>(_get_osfhandle(fd)), out,
      [&](uint8_t* frame) { host.Process(frame, frame, g.width, g.height, g.step); },
      [&] { progress.Frame(); });
  progress.Done();
  // Closed before the output replaces a file: it may be that very file.
  if (options.input != "-") _close(fd);
  switch (r.end) {
    case StreamResult::End::Done:
      break;
    case StreamResult::End::Truncated:
      return Fail(ExitInput, NameOf(options.input),
                  "truncated: frame " + std::to_string(r.truncatedFrame) + " has " +
                      std::to_string(r.truncatedBytes) + " of " +
                      std::to_string(g.packedRow * static_cast<size_t>(g.height)) + " bytes (" +
                      std::to_string(g.width) + "x" + std::to_string(g.height) + " bgr24)");
    case StreamResult::End::ReadFailed:
    case StreamResult::End::NoMemory:
      return Fail(ExitInput, NameOf(options.input), r.problem);
    case StreamResult::End::WriteFailed:
      return Fail(ExitOutput, OutNameOf(options.output), r.problem);
  }
  if (!out.Commit(&problem)) return Fail(ExitOutput, OutNameOf(options.output), problem);
  return ExitOk;
}

int Run(const Options& options) {
  int32_t savedState = 0;
  bool haveState = false;
  if (!options.state.empty()) {
    std::string problem;
    switch (ReadStateFile(options.state, &savedState, &problem)) {
      case StateRead::Ok:
        haveState = true;
        break;
      case StateRead::Missing:
        break;
      case StateRead::Failed:
        return Fail(ExitInput, options.state, problem);
    }
  }

  const std::string pluginPath = options.plugin.empty() ? PluginBesideProgram() : options.plugin;
  PluginHost host(options.trace);
  std::string problem;
  if (!host.Load(pluginPath, &problem)) return Fail(ExitPlugin, pluginPath, problem);

  int32_t channel = 0;
  if (!options.channel.empty()) {
    const ChannelChoice* found = nullptr;
    std::string names;
    for (const ChannelChoice& c : host.Choices()) {
      if (SameName(c.label, options.channel)) found = &c;
      names += (names.empty() ? "" : ", ") + c.label;
    }
    if (host.Choices().empty()) {
      return Fail(ExitPlugin, pluginPath, "the plug-in registered no channel choices");
    }
    if (found == nullptr) {
      return Fail(ExitUsage, "",
                  "unknown channel '" + options.channel + "' (the plug-in offers " + names + ")");
    }
    channel = found->value;
  }
  if (haveState) host.RestoreState(savedState);
  if (!options.channel.empty()) host.SetChannel(channel);
  if (options.dialog && !host.RunDialog(&problem)) return Fail(ExitPlugin, pluginPath, problem);
  if (options.trace || options.dialog) host.Channel();

  const int status = options.raw ? RunStream(host, options) : RunBmp(host, options);
  if (status != ExitOk) return status;
  if (!options.state.empty() && !WriteStateFile(options.state, host.SaveState(), &problem)) {
    return Fail(ExitState, options.state, problem + " (the output is complete)");
  }
  return ExitOk;
}

}  // namespace

int main(int argc, char** argv) {
  // Raw frames must pass unchanged: no text-mode line-ending conversion.
  _setmode(_fileno(stdin), _O_BINARY);
  _setmode(_fileno(stdout), _O_BINARY);
  std::vector<std::string> args(argv + 1, argv + argc);
  Options options;
  std::string problem;
  if (!ParseOptions(args, &options, &problem)) {
    std::fprintf(stderr, "vexelhost: %s\nTry 'vexelhost --help'.\n", problem.c_str());
    return ExitUsage;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return ExitOk;
  }
  if (options.version) {
    std::printf("vexelhost %s\n", VX_VERSION);
    return ExitOk;
  }
  return Run(options);
}
