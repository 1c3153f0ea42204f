// Frame throughput of the AndConstC3 forms against the copies of the same
// bytes (memcpy and a plain vector copy: the faster is the machine's limit),
// a per-byte loop and OpenCV's bitwise_and, and of the AndConstC4 forms
// against the copies of their own frames, in quick turns (turns.h) so that
// their ratios hold whatever the machine is doing. The forms are those of
// the form table that this processor runs.
//
// Prints "#" context lines, then turns.h's CSV: group "c3" for three-byte
// pixels, "c4" for four-byte pixels; the mask "distinct" or "equal" (the
// copies "none", timed again with each).
//
//   vx_bench_native [--smoke] [--turns N] [--placements N] [--sizes WxH,...]
//   vx_bench_native --profile METHOD WxH aligned|unaligned MASK FRAMES
//   vx_bench_native --list    (the methods --profile takes)

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/forms_agree.h"
#include "bench/common/harness.h"
#include "bench/native/per_byte.h"
#include "imaging/and_const.h"
#include "tests/imaging/forms.h"

#if VX_BENCH_OPENCV
#include <opencv2/core.hpp>
#endif

namespace {

using bench::FramePair;
using bench::FrameSize;

const uint8_t kDistinctMask[3] = {0x00, 0x00, 0xFF};  // keeps red
const uint8_t kEqualMask[3] = {0xFF, 0xFF, 0xFF};     // one-channel path
// Four bytes: keep red and alpha of RGBA, or everything (one-channel path).
const uint8_t kDistinctMask4[4] = {0xFF, 0x00, 0x00, 0xFF};
const uint8_t kEqualMask4[4] = {0xFF, 0xFF, 0xFF, 0xFF};

#if VX_BENCH_OPENCV
Status RunOpenCv(const uint8_t* src, int32_t srcStep, const uint8_t* mask, uint8_t* dst,
                 int32_t dstStep, int32_t width, int32_t height) {
  const cv::Mat in(height, width, CV_8UC3, const_cast<uint8_t*>(src), static_cast<size_t>(srcStep));
  cv::Mat out(height, width, CV_8UC3, dst, static_cast<size_t>(dstStep));
  cv::bitwise_and(in, cv::Scalar(mask[0], mask[1], mask[2]), out);
  return StatusOk;
}
#endif

Status RunPerByte(const uint8_t* src, int32_t srcStep, const uint8_t* mask, uint8_t* dst,
                  int32_t dstStep, int32_t width, int32_t height) {
  AndConstC3PerByte(src, srcStep, mask, dst, dstStep, width, height);
  return StatusOk;
}

// The three-byte methods: the plain loop, OpenCV where the bench has it, then
// the forms.
std::vector<Form> Methods() {
  std::vector<Form> methods{{"per-byte", 3, Needs::Nothing, RunPerByte}};
#if VX_BENCH_OPENCV
  methods.push_back({"opencv", 3, Needs::Nothing, RunOpenCv});
#endif
  for (const Form& form : bench::FormsHere(3)) methods.push_back(form);
  return methods;
}

// Every case of one pixel size: the copies and the methods on each size,
// source alignment and mask.
void MeasureGroup(const char* group, int32_t pixelBytes, const std::vector<Form>& methods,
                  const uint8_t* distinct, const uint8_t* equal, const bench::Options& options) {
  for (const FrameSize size : options.sizes) {
    for (const size_t offset : {size_t{0}, bench::kUnalignedOffset}) {
      bench::Placements placements =
          bench::MakePlacements(size, pixelBytes, offset, options.placements);
      for (const bool isEqual : {false, true}) {
        const uint8_t* mask = isEqual ? equal : distinct;
        std::vector<bench::Timed> timed;
        for (const Form& m : methods) {
          timed.push_back({m.name, [&m, mask](FramePair& f) {
                             m.Run(f.source(), f.step(), mask, f.destination(), f.step(), f.width(),
                                   f.height());
                           }});
        }
        bench::MeasureCase(group, size, offset, isEqual ? "equal" : "distinct", placements, timed,
                           options.turns);
      }
    }
  }
}

// Runs one case a fixed number of times, untimed, for callgrind
// (--toggle-collect=*ProfileFrames*): counts per frame then come out exact.
__attribute__((noinline)) void ProfileFrames(const bench::Timed& method, FramePair& f, int frames) {
  for (int n = 0; n < frames; ++n) {
    method.run(f);
    __asm__ volatile("" ::: "memory");
  }
}

// --profile METHOD WIDTHxHEIGHT aligned|unaligned distinct|equal|none FRAMES
int Profile(int argc, char** argv) {
  const std::vector<FrameSize> sizes =
      argc == 7 ? bench::ParseSizes(argv[3]) : std::vector<FrameSize>{};
  if (sizes.size() != 1) {
    std::fprintf(stderr, "usage: %s --profile METHOD WxH aligned|unaligned MASK FRAMES\n", argv[0]);
    return 2;
  }
  const std::string method = argv[2];
  const size_t offset = std::string(argv[4]) == "aligned" ? 0 : bench::kUnalignedOffset;
  const uint8_t* mask = std::string(argv[5]) == "equal" ? kEqualMask : kDistinctMask;
  const int frames = std::atoi(argv[6]);
  std::vector<bench::Timed> methods;
  for (const bench::Copy& c : bench::Copies()) {
    const vector_copy::Copy copy = c.copy;
    methods.push_back(
        {c.name, [copy](FramePair& f) { copy(f.destination(), f.source(), f.bytes()); }});
  }
  const std::vector<Form> forms = Methods();
  for (const Form& m : forms) {
    methods.push_back({m.name, [&m, mask](FramePair& f) {
                         m.Run(f.source(), f.step(), mask, f.destination(), f.step(), f.width(),
                               f.height());
                       }});
  }
  for (const bench::Timed& m : methods) {
    if (m.name != method) continue;
    FramePair f(sizes[0], 3, offset);
    ProfileFrames(m, f, frames);
    std::printf("%s %s %s %s: %d frames of %zu bytes\n", method.c_str(), argv[3], argv[4], argv[5],
                frames, f.bytes());
    return 0;
  }
  std::fprintf(stderr, "no method %s\n", method.c_str());
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (!bench::FormsAgree(Methods(), {kDistinctMask, kEqualMask}) ||
      !bench::FormsAgree(bench::FormsHere(4), {kDistinctMask4, kEqualMask4})) {
    return 1;
  }
  if (argc > 1 && std::string(argv[1]) == "--profile") return Profile(argc, argv);
  if (argc == 2 && std::string(argv[1]) == "--list") {
    // What --profile takes, one a line: the copies, then the three-byte methods.
    for (const bench::Copy& c : bench::Copies()) std::printf("%s\n", c.name);
    for (const Form& m : Methods()) std::printf("%s\n", m.name.c_str());
    return 0;
  }
  const std::optional<bench::Options> options = bench::ParseOptions(argc, argv, {});
  if (!options) return 2;

  std::string names;
  for (const Form& m : Methods()) names += (names.empty() ? "" : " ") + m.name;
  std::printf("# methods: %s\n", names.c_str());
  bench::PrintContext(*options);
#if VX_BENCH_OPENCV
  std::printf("# opencv: %s, %d threads\n", CV_VERSION, cv::getNumThreads());
#else
  std::printf("# opencv: not built in\n");
#endif
  std::printf("# selected_form: %s\n", bench::SelectedForm());
  turns::Header();
  MeasureGroup("c3", 3, Methods(), kDistinctMask, kEqualMask, *options);
  MeasureGroup("c4", 4, bench::FormsHere(4), kDistinctMask4, kEqualMask4, *options);
  return 0;
}
