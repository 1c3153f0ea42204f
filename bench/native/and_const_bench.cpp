// Frame throughput of the AndConstC3 forms against the copies of the same
// bytes (memcpy and a plain vector copy: the faster is the machine's limit),
// a per-byte loop and OpenCV's bitwise_and, and of the AndConstC4 forms
// against the copies of their own frames, all in one run so that their
// ratios hold whatever the machine is doing.
//
// Names: frame/<method>/<width>x<height>/<aligned|unaligned>/<distinct|equal|none>
// for three-byte pixels, frame4/... for four-byte pixels; the copies have
// the mask "none".
// Bytes per second count the frame's bytes once (read once, written once).

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <tuple>
#include <vector>

#include "and_const.h"
#include "and_const_dispatch.h"
#include "form_choice.h"
#include "form_table.h"
#include "hostapi/frame_layout.h"
#include "per_byte.h"
#include "streaming.h"
#include "tests/support/random_bytes.h"
#include "vector_copy.h"

namespace {

constexpr size_t kAlignment = 64;  // a cache line: aligned rows start on one

struct FrameSize {
  int32_t width;
  int32_t height;
};
constexpr FrameSize kSizes[] = {{320, 240}, {640, 480}, {1920, 1080}, {3840, 2160}};

// Offset of the source from a cache-line start; the destination is always
// aligned, as a host's output buffer would be.
constexpr size_t kUnalignedOffset = 1;

const uint8_t kDistinctMask[3] = {0x00, 0x00, 0xFF};  // keeps red
const uint8_t kEqualMask[3] = {0xFF, 0xFF, 0xFF};     // one-channel path
// Four bytes: keep red and alpha of RGBA, or everything (one-channel path).
const uint8_t kDistinctMask4[4] = {0xFF, 0x00, 0x00, 0xFF};
const uint8_t kEqualMask4[4] = {0xFF, 0xFF, 0xFF, 0xFF};

struct FreeDeleter {
  void operator()(uint8_t* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t, FreeDeleter>;

Buffer Allocate(size_t bytes) {
  const size_t rounded = (bytes + kAlignment - 1) / kAlignment * kAlignment;
  auto* p = static_cast<uint8_t*>(std::aligned_alloc(kAlignment, rounded));
  if (p == nullptr) {
    std::fprintf(stderr, "out of memory for %zu bytes\n", bytes);
    std::exit(1);
  }
  return Buffer(p);
}

// Source and destination frames of one size; the source starts at an offset
// from an aligned allocation.
struct Frames {
  Frames(int32_t w, int32_t h, size_t sourceOffset, int32_t pixelBytes = 3)
      : width(w),
        height(h),
        step(RowStep(pixelBytes, w)),
        bytes(static_cast<size_t>(step) * static_cast<size_t>(h)),
        sourceBuffer(Allocate(bytes + sourceOffset)),
        destination(Allocate(bytes)) {
    uint8_t* s = sourceBuffer.get() + sourceOffset;
    VxFillRandom(s, bytes, 1);
    std::memset(destination.get(), 0, bytes);  // pages in before timing
    source = s;
  }
  int32_t width, height, step;
  size_t bytes;
  Buffer sourceBuffer;
  Buffer destination;
  const uint8_t* source = nullptr;
  uint8_t* dst() const { return destination.get(); }
};

// One pair of frames per size, alignment and pixel size, shared by every method.
Frames& FramesFor(FrameSize size, bool aligned, int32_t pixelBytes = 3) {
  static std::map<std::tuple<int32_t, int32_t, bool, int32_t>, std::unique_ptr<Frames>> cache;
  auto& slot = cache[{size.width, size.height, aligned, pixelBytes}];
  if (!slot) {
    slot = std::make_unique<Frames>(size.width, size.height, aligned ? 0 : kUnalignedOffset,
                                    pixelBytes);
  }
  return *slot;
}

using FrameFn = std::function<void(const Frames&, const uint8_t* mask)>;

Status RunOpenCv(const uint8_t* src, int32_t srcStep, const uint8_t* mask, uint8_t* dst,
                 int32_t dstStep, int32_t width, int32_t height) {
  const cv::Mat in(height, width, CV_8UC3, const_cast<uint8_t*>(src), static_cast<size_t>(srcStep));
  cv::Mat out(height, width, CV_8UC3, dst, static_cast<size_t>(dstStep));
  cv::bitwise_and(in, cv::Scalar(mask[0], mask[1], mask[2]), out);
  return StatusOk;
}

Status RunPerByte(const uint8_t* src, int32_t srcStep, const uint8_t* mask, uint8_t* dst,
                  int32_t dstStep, int32_t width, int32_t height) {
  AndConstC3PerByte(src, srcStep, mask, dst, dstStep, width, height);
  return StatusOk;
}

struct Method {
  std::string name;
  AndConstC3Form form;  // null for memcpy
};

// The forms of kForms this processor can run: three-byte ones through their
// dispatch entries.
std::vector<Method> Methods() {
  std::vector<Method> methods{{"per-byte", RunPerByte}, {"opencv", RunOpenCv}};
  const ProcessorFeatures features = ThisProcessorFeatures();
  for (const FormEntry& form : kForms) {
    if (Provides(features, form.needs)) {
      methods.push_back({form.name, AndConstC3Variants[form.variant]});
    }
  }
  return methods;
}

std::vector<Method> FourByteMethods() {
  const ProcessorFeatures features = ThisProcessorFeatures();
  std::vector<Method> methods;
  for (const FormEntry& form : kForms) {
    if (form.c4 != nullptr && Provides(features, form.needs)) {
      methods.push_back({form.name, form.c4});
    }
  }
  return methods;
}

std::string SizeName(FrameSize size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

void SetThroughput(benchmark::State& state, const Frames& f) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.bytes));
}

void Memcpy(uint8_t* dst, const uint8_t* src, size_t bytes) { std::memcpy(dst, src, bytes); }

struct Copy {
  const char* name;
  vector_copy::Copy copy;
};

// memcpy, and the vector copy where the processor has one.
std::vector<Copy> Copies() {
  std::vector<Copy> copies{{"memcpy", Memcpy}};
  if (const auto copy = vector_copy::Widest(ThisProcessorFeatures())) {
    copies.push_back({"copy", copy});
  }
  return copies;
}

void RegisterFrames(const char* group, int32_t pixelBytes, const std::vector<Method>& methods,
                    const uint8_t* distinct, const uint8_t* equal) {
  for (const FrameSize size : kSizes) {
    for (const bool aligned : {true, false}) {
      const std::string where = SizeName(size) + (aligned ? "/aligned" : "/unaligned");
      for (const Copy& c : Copies()) {
        const vector_copy::Copy copy = c.copy;
        benchmark::RegisterBenchmark(
            (std::string(group) + "/" + c.name + "/" + where + "/none").c_str(),
            [size, aligned, pixelBytes, copy](benchmark::State& state) {
              const Frames& f = FramesFor(size, aligned, pixelBytes);
              for (auto _ : state) {
                copy(f.dst(), f.source, f.bytes);
                benchmark::ClobberMemory();
              }
              SetThroughput(state, f);
            });
      }
      for (const Method& m : methods) {
        for (const bool isEqual : {false, true}) {
          const uint8_t* mask = isEqual ? equal : distinct;
          const std::string name =
              std::string(group) + "/" + m.name + "/" + where + (isEqual ? "/equal" : "/distinct");
          const AndConstC3Form form = m.form;
          benchmark::RegisterBenchmark(
              name.c_str(), [size, aligned, pixelBytes, form, mask](benchmark::State& state) {
                const Frames& f = FramesFor(size, aligned, pixelBytes);
                for (auto _ : state) {
                  form(f.source, f.step, mask, f.dst(), f.step, f.width, f.height);
                  benchmark::ClobberMemory();
                }
                SetThroughput(state, f);
              });
        }
      }
    }
  }
}

void RegisterAll() {
  RegisterFrames("frame", 3, Methods(), kDistinctMask, kEqualMask);
  RegisterFrames("frame4", 4, FourByteMethods(), kDistinctMask4, kEqualMask4);
}

// Every method must write the portable form's bytes, or its speed means
// nothing. Odd sizes and padded rows reach the kernels' edge paths.
bool OutputsAgree() {
  struct Group {
    int32_t pixelBytes;
    AndConstC3Form portable;
    std::vector<Method> methods;
    const uint8_t* masks[2];
  };
  const Group groups[] = {
      {3, AndConstC3Portable, Methods(), {kDistinctMask, kEqualMask}},
      {4, AndConstC4Portable, FourByteMethods(), {kDistinctMask4, kEqualMask4}},
  };
  bool ok = true;
  const FrameSize sizes[] = {{67, 5}, {33, 3}, {320, 4}};
  for (const Group& g : groups) {
    for (const FrameSize size : sizes) {
      for (const bool aligned : {true, false}) {
        Frames f(size.width, size.height, aligned ? 0 : kUnalignedOffset, g.pixelBytes);
        for (const uint8_t* mask : g.masks) {
          std::vector<uint8_t> expected(f.bytes, 0xA5);
          g.portable(f.source, f.step, mask, expected.data(), f.step, f.width, f.height);
          for (const Method& m : g.methods) {
            std::memset(f.dst(), 0xA5, f.bytes);
            m.form(f.source, f.step, mask, f.dst(), f.step, f.width, f.height);
            // Padding bytes are not the primitive's; OpenCV may not keep them.
            for (int32_t y = 0; y < f.height; ++y) {
              const size_t row = static_cast<size_t>(y) * static_cast<size_t>(f.step);
              if (std::memcmp(f.dst() + row, expected.data() + row,
                              static_cast<size_t>(f.width * g.pixelBytes)) != 0) {
                std::fprintf(stderr,
                             "%s (%d bytes a pixel) differs from the portable form at "
                             "%dx%d row %d\n",
                             m.name.c_str(), g.pixelBytes, f.width, f.height, y);
                ok = false;
                break;
              }
            }
          }
        }
      }
    }
  }
  return ok;
}

// Runs one case a fixed number of times outside Google Benchmark, for
// callgrind (--toggle-collect=*ProfileFrames*) and perf: counts per frame
// then come out exact.
__attribute__((noinline)) void ProfileFrames(const Method& m, vector_copy::Copy copy,
                                             const Frames& f, const uint8_t* mask, int frames) {
  for (int n = 0; n < frames; ++n) {
    if (m.form == nullptr) {
      copy(f.dst(), f.source, f.bytes);
    } else {
      m.form(f.source, f.step, mask, f.dst(), f.step, f.width, f.height);
    }
    benchmark::ClobberMemory();
  }
}

// --profile METHOD WIDTHxHEIGHT aligned|unaligned distinct|equal|none FRAMES
int Profile(int argc, char** argv) {
  if (argc != 7) {
    std::fprintf(stderr, "usage: %s --profile METHOD WxH aligned|unaligned MASK FRAMES\n", argv[0]);
    return 2;
  }
  const std::string method = argv[2];
  FrameSize size{};
  if (std::sscanf(argv[3], "%dx%d", &size.width, &size.height) != 2) return 2;
  const bool aligned = std::string(argv[4]) == "aligned";
  const uint8_t* mask = std::string(argv[5]) == "equal" ? kEqualMask : kDistinctMask;
  const int frames = std::atoi(argv[6]);
  std::vector<Method> methods = Methods();
  for (const Copy& c : Copies()) methods.push_back({c.name, nullptr});
  for (const Method& m : methods) {
    if (m.name != method) continue;
    vector_copy::Copy copy = Memcpy;
    for (const Copy& c : Copies()) {
      if (m.form == nullptr && m.name == c.name) copy = c.copy;
    }
    const Frames& f = FramesFor(size, aligned);
    ProfileFrames(m, copy, f, mask, frames);
    std::printf("%s %dx%d %s %s: %d frames of %zu bytes\n", method.c_str(), size.width, size.height,
                argv[4], argv[5], frames, f.bytes);
    return 0;
  }
  std::fprintf(stderr, "no method %s\n", method.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (!OutputsAgree()) return 1;
  if (argc > 1 && std::string(argv[1]) == "--profile") return Profile(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  std::string copies;
  for (const Copy& c : Copies()) copies += (copies.empty() ? "" : " ") + std::string(c.name);
  std::string forms;
  for (const Method& m : Methods()) forms += " " + m.name;
  benchmark::AddCustomContext("methods", copies + forms);
  std::string forms4;
  for (const Method& m : FourByteMethods()) forms4 += (forms4.empty() ? "" : " ") + m.name;
  benchmark::AddCustomContext("methods4", copies + " " + forms4);
  // The forms of kForms timed, by their names, in the context the console and
  // JSON reports print: the report lists no forms of its own.
  std::string named;
  for (const Method& m : Methods()) {
    if (m.form != RunPerByte && m.form != RunOpenCv) named += (named.empty() ? "" : " ") + m.name;
  }
  benchmark::AddCustomContext("forms", named);
  benchmark::AddCustomContext("forms4", forms4);
  benchmark::AddCustomContext("copy",
                              vector_copy::Describe(vector_copy::Widest(ThisProcessorFeatures())));
  benchmark::AddCustomContext("compiler", __VERSION__);
  benchmark::AddCustomContext("opencv", CV_VERSION);
  benchmark::AddCustomContext("opencv_threads", std::to_string(cv::getNumThreads()));
  // The form the DLL's attach code would pick on this processor.
  char forced[32];
  const bool given = ReadFormSwitch(forced, sizeof forced);
  const int32_t selected = ChooseVariant(given ? forced : nullptr, ThisProcessorFeatures());
  benchmark::AddCustomContext("selected_variant", std::to_string(selected));
  benchmark::AddCustomContext("selected_form", VariantName(selected));
  benchmark::AddCustomContext("streaming_threshold_bytes", std::to_string(StreamingThreshold()));
  benchmark::AddCustomContext("narrow_stores_threshold_bytes",
                              std::to_string(NarrowStoresThreshold()));
  RegisterAll();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
