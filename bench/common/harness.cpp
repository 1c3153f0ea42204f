#include "bench/common/harness.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "hostapi/frame_layout.h"
#include "imaging/and_const_dispatch.h"
#include "imaging/architecture.h"
#include "imaging/form_choice.h"
#include "imaging/form_table.h"
#if VX_X86
#include "imaging/x86/streaming.h"
#endif
#include "tests/support/random_bytes.h"

namespace bench {

namespace {

void Memcpy(uint8_t* dst, const uint8_t* src, size_t bytes) { std::memcpy(dst, src, bytes); }

// A count of 1 or more, else nothing.
std::optional<size_t> Count(const char* text) {
  char* end = nullptr;
  const long value = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || value < 1) return std::nullopt;
  return static_cast<size_t>(value);
}

const char* Architecture() {
#if defined(__x86_64__)
  return "x86-64";
#elif defined(__i386__)
  return "x86";
#elif defined(__aarch64__)
  return "aarch64";
#else
  return "other";
#endif
}

}  // namespace

std::string SizeName(FrameSize size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

std::vector<FrameSize> ParseSizes(const std::string& text) {
  std::vector<FrameSize> sizes;
  size_t at = 0;
  while (at <= text.size()) {
    const size_t end = std::min(text.find(',', at), text.size());
    FrameSize size{};
    char tail = 0;
    if (std::sscanf(text.substr(at, end - at).c_str(), "%dx%d%c", &size.width, &size.height,
                    &tail) != 2 ||
        size.width <= 0 || size.height <= 0) {
      return {};
    }
    sizes.push_back(size);
    at = end + 1;
  }
  return sizes;
}

std::string Usage(const char* program, const std::vector<std::string>& flags) {
  std::string usage = std::string("usage: ") + program;
  for (const std::string& flag : flags) {
    std::string value = flag.substr(2);
    std::transform(value.begin(), value.end(), value.begin(),
                   [](char c) { return static_cast<char>(std::toupper(c)); });
    usage += " " + flag + " " + value;
  }
  return usage + " [--smoke] [--turns N] [--placements N] [--sizes WxH,...]";
}

std::optional<Options> ParseOptions(int argc, char** argv, Options options,
                                    const std::vector<std::string>& flags) {
  bool ok = true;
  for (int i = 1; ok && i < argc; ++i) {
    const std::string arg = argv[i];
    const bool hasValue = i + 1 < argc;
    if (arg == "--smoke") {
      options.turns = 1;
      options.placements = 1;
    } else if ((arg == "--turns" || arg == "--placements") && hasValue) {
      const std::optional<size_t> n = Count(argv[++i]);
      ok = n.has_value();
      if (ok) (arg == "--turns" ? options.turns : options.placements) = *n;
    } else if (arg == "--sizes" && hasValue) {
      options.sizes = ParseSizes(argv[++i]);
      ok = !options.sizes.empty();
    } else if (std::find(flags.begin(), flags.end(), arg) != flags.end() && hasValue) {
      options.values[arg] = argv[++i];
    } else {
      ok = false;
    }
  }
  for (const std::string& flag : flags) ok = ok && options.values.count(flag) == 1;
  if (!ok) {
    std::fprintf(stderr, "%s\n", Usage(argv[0], flags).c_str());
    return std::nullopt;
  }
  return options;
}

FramePair::FramePair(FrameSize size, int32_t pixelBytes, size_t sourceOffset)
    : in_(Frame::AtPageOffset(size.width, size.height, pixelBytes, RowStep(pixelBytes, size.width),
                              sourceOffset, 0)),
      out_(Frame::AtPageOffset(size.width, size.height, pixelBytes, RowStep(pixelBytes, size.width),
                               0, 0)) {
  // The support code has said why the pages could not be had.
  if (!in_.guarded() || !out_.guarded()) std::exit(1);
  VxFillRandom(in_.data(), in_.size(), 1);
}

Placements MakePlacements(FrameSize size, int32_t pixelBytes, size_t sourceOffset, size_t count) {
  Placements placements;
  for (size_t i = 0; i < count; ++i) {
    placements.push_back(std::make_unique<FramePair>(size, pixelBytes, sourceOffset));
  }
  return placements;
}

std::vector<Copy> Copies() {
  std::vector<Copy> copies{{"memcpy", Memcpy}};
  if (const vector_copy::Copy copy = vector_copy::Widest(ThisProcessorFeatures())) {
    copies.push_back({"copy", copy});
  }
  return copies;
}

void MeasureCase(const std::string& group, FrameSize size, size_t sourceOffset,
                 const std::string& mask, Placements& placements, const std::vector<Timed>& methods,
                 size_t turnCount) {
  std::vector<turns::Method> timed;
  for (const Copy& c : Copies()) {
    const vector_copy::Copy copy = c.copy;
    timed.push_back({c.name, [copy, &placements](size_t p) {
                       FramePair& f = *placements[p];
                       copy(f.destination(), f.source(), f.bytes());
                     }});
  }
  for (const Timed& m : methods) {
    timed.push_back({m.name, [&m, &placements](size_t p) { m.run(*placements[p]); }});
  }
  const turns::Case c{group,
                      SizeName(size),
                      SourceName(sourceOffset),
                      mask,
                      static_cast<double>(placements[0]->bytes()),
                      placements.size()};
  turns::Measure(timed, c, turnCount);
}

std::vector<Form> FormsHere(int32_t pixelBytes) {
  const ProcessorFeatures features = ThisProcessorFeatures();
  std::vector<Form> forms;
  for (const FormEntry& entry : kForms) {
    if (!Provides(features, entry.needs)) continue;
    if (pixelBytes == 3) {
      forms.push_back({entry.name, 3, entry.needs, entry.c3});
    } else if (entry.c4 != nullptr) {
      forms.push_back({entry.name, 4, entry.needs, entry.c4});
    }
  }
  return forms;
}

const char* SelectedForm() {
  char forced[32];
  const bool given = ReadFormSwitch(forced, sizeof forced);
  return VariantName(ChooseVariant(given ? forced : nullptr, ThisProcessorFeatures()));
}

void PrintContext(const Options& options) {
  std::printf("# copy: %s\n", vector_copy::Describe(vector_copy::Widest(ThisProcessorFeatures())));
  std::printf("# compiler: %s\n", __VERSION__);
  std::printf("# architecture: %s\n", Architecture());
#if VX_X86
  std::printf("# streaming_threshold_bytes: %u\n", StreamingThreshold());
#endif
  std::printf("# placements: %zu\n", options.placements);
}

}  // namespace bench
