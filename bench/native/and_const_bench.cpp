// Frame throughput of the AndConstC3 forms against the copies of the same
// bytes (memcpy and a plain vector copy: the faster is the machine's limit),
// a per-byte loop and OpenCV's bitwise_and, and of the AndConstC4 forms
// against the copies of their own frames, in quick turns (turns.h) so that
// their ratios hold whatever the machine is doing.
//
// Prints "#" context lines, then turns.h's CSV: group "c3" for three-byte
// pixels, "c4" for four-byte pixels; the mask "distinct" or "equal" (the
// copies "none", timed again with each).
//
//   vx_bench_native [--turns N] [--placements N]
//   vx_bench_native --profile METHOD WxH aligned|unaligned MASK FRAMES
//   vx_bench_native --list    (the methods --profile takes)

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <opencv2/core.hpp>
#include <string>
#include <vector>

#include "bench/common/turns.h"
#include "bench/common/vector_copy.h"
#include "bench/native/per_byte.h"
#include "hostapi/frame_layout.h"
#include "imaging/and_const.h"
#include "imaging/and_const_dispatch.h"
#include "imaging/form_choice.h"
#include "imaging/form_table.h"
#include "imaging/x86/streaming.h"
#include "tests/support/frames.h"
#include "tests/support/random_bytes.h"

namespace {

struct FrameSize {
  int32_t width;
  int32_t height;
};
constexpr FrameSize kSizes[] = {{320, 240}, {640, 480}, {1920, 1080}, {3840, 2160}};

// Offset of the source from a page start; the destination is always
// aligned, as a host's output buffer would be.
constexpr size_t kUnalignedOffset = 1;

const uint8_t kDistinctMask[3] = {0x00, 0x00, 0xFF};  // keeps red
const uint8_t kEqualMask[3] = {0xFF, 0xFF, 0xFF};     // one-channel path
// Four bytes: keep red and alpha of RGBA, or everything (one-channel path).
const uint8_t kDistinctMask4[4] = {0xFF, 0x00, 0x00, 0xFF};
const uint8_t kEqualMask4[4] = {0xFF, 0xFF, 0xFF, 0xFF};

// Source and destination frames of one size, each on pages of its own (so
// aligned to a page, the widest alignment any form looks for); the source
// starts `sourceOffset` bytes in. Both are written before timing, so that
// their pages are in.
struct Frames {
  Frames(int32_t w, int32_t h, size_t sourceOffset, int32_t pixelBytes = 3)
      : width(w),
        height(h),
        step(RowStep(pixelBytes, w)),
        bytes(static_cast<size_t>(step) * static_cast<size_t>(h)),
        in(Frame::AtPageOffset(w, h, pixelBytes, step, sourceOffset, 0)),
        out(Frame::AtPageOffset(w, h, pixelBytes, step, 0, 0)),
        source(in.data()),
        destination(out.data()) {
    if (source == nullptr || destination == nullptr) {
      std::fprintf(stderr, "no pages for two %dx%d frames\n", w, h);
      std::exit(1);
    }
    VxFillRandom(in.data(), bytes, 1);
  }
  int32_t width, height, step;
  size_t bytes;
  Frame in, out;
  const uint8_t* source;
  uint8_t* destination;
  uint8_t* dst() const { return destination; }
};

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
  AndConstC3Entry form;  // null for memcpy
};

// The forms of kForms this processor can run: three-byte ones through their
// dispatch entries.
std::vector<Method> Methods() {
  std::vector<Method> methods{{"per-byte", RunPerByte}, {"opencv", RunOpenCv}};
  const ProcessorFeatures features = ThisProcessorFeatures();
  for (const FormEntry& form : kForms) {
    if (Provides(features, form.needs)) {
      methods.push_back({form.name, form.c3});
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

// Every case of one pixel size: the copies and the methods on each size,
// source alignment and mask, on `placementCount` pairs of frames.
void MeasureGroup(const char* group, int32_t pixelBytes, const std::vector<Method>& methods,
                  const uint8_t* distinct, const uint8_t* equal, size_t turnCount,
                  size_t placementCount) {
  for (const FrameSize size : kSizes) {
    for (const bool aligned : {true, false}) {
      std::vector<std::unique_ptr<Frames>> placements;
      for (size_t i = 0; i < placementCount; ++i) {
        placements.push_back(std::make_unique<Frames>(size.width, size.height,
                                                      aligned ? 0 : kUnalignedOffset, pixelBytes));
      }
      for (const bool isEqual : {false, true}) {
        const uint8_t* mask = isEqual ? equal : distinct;
        std::vector<turns::Method> timed;
        for (const Copy& c : Copies()) {
          const vector_copy::Copy copy = c.copy;
          timed.push_back({c.name, [copy, &placements](size_t p) {
                             const Frames& f = *placements[p];
                             copy(f.dst(), f.source, f.bytes);
                           }});
        }
        for (const Method& m : methods) {
          const AndConstC3Entry form = m.form;
          timed.push_back({m.name, [form, mask, &placements](size_t p) {
                             const Frames& f = *placements[p];
                             form(f.source, f.step, mask, f.dst(), f.step, f.width, f.height);
                           }});
        }
        const turns::Case c{group,
                            SizeName(size),
                            aligned ? "aligned" : "unaligned",
                            isEqual ? "equal" : "distinct",
                            static_cast<double>(placements[0]->bytes),
                            placements.size()};
        turns::Measure(timed, c, turnCount);
      }
    }
  }
}

// Every method must write the portable form's bytes, or its speed means
// nothing. Odd sizes and padded rows reach the kernels' edge paths.
bool OutputsAgree() {
  struct Group {
    int32_t pixelBytes;
    AndConstC3Entry portable;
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

// Runs one case a fixed number of times, untimed, for callgrind
// (--toggle-collect=*ProfileFrames*): counts per frame then come out exact.
__attribute__((noinline)) void ProfileFrames(const Method& m, vector_copy::Copy copy,
                                             const Frames& f, const uint8_t* mask, int frames) {
  for (int n = 0; n < frames; ++n) {
    if (m.form == nullptr) {
      copy(f.dst(), f.source, f.bytes);
    } else {
      m.form(f.source, f.step, mask, f.dst(), f.step, f.width, f.height);
    }
    __asm__ volatile("" ::: "memory");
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
    const Frames f(size.width, size.height, aligned ? 0 : kUnalignedOffset);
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
  if (argc == 2 && std::string(argv[1]) == "--list") {
    // What --profile takes, one a line: the copies, then the three-byte methods.
    for (const Copy& c : Copies()) std::printf("%s\n", c.name);
    for (const Method& m : Methods()) std::printf("%s\n", m.name.c_str());
    return 0;
  }
  size_t turnCount = 101;
  size_t placementCount = 4;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--turns" && i + 1 < argc) {
      turnCount = static_cast<size_t>(std::max(1, std::atoi(argv[++i])));
    } else if (arg == "--placements" && i + 1 < argc) {
      placementCount = static_cast<size_t>(std::max(1, std::atoi(argv[++i])));
    } else {
      std::fprintf(stderr, "usage: %s [--turns N] [--placements N]\n", argv[0]);
      return 2;
    }
  }
  std::string forms;
  for (const Method& m : Methods()) forms += (forms.empty() ? "" : " ") + m.name;
  std::printf("# methods: %s\n", forms.c_str());
  std::printf("# copy: %s\n", vector_copy::Describe(vector_copy::Widest(ThisProcessorFeatures())));
  std::printf("# compiler: %s\n", __VERSION__);
  std::printf("# opencv: %s, %d threads\n", CV_VERSION, cv::getNumThreads());
  // The form the DLL's attach code would pick on this processor.
  char forced[32];
  const bool given = ReadFormSwitch(forced, sizeof forced);
  std::printf("# selected_form: %s\n",
              VariantName(ChooseVariant(given ? forced : nullptr, ThisProcessorFeatures())));
  std::printf("# streaming_threshold_bytes: %u\n", StreamingThreshold());
  std::printf("# placements: %zu\n", placementCount);
  turns::Header();
  MeasureGroup("c3", 3, Methods(), kDistinctMask, kEqualMask, turnCount, placementCount);
  MeasureGroup("c4", 4, FourByteMethods(), kDistinctMask4, kEqualMask4, turnCount, placementCount);
  return 0;
}
