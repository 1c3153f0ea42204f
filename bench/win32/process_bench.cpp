// Frame throughput through the product: Vexelchroma.dll loaded as a host
// loads it, Process called per frame, against memcpy of the same bytes in the
// same 32-bit process and the plain vector copy (the faster of the two is the
// machine's limit), all in quick turns (bench/common/turns.h).
//
// Methods: "process" runs the form the library chooses itself, "process-FORM"
// a copy of the library with FORM forced (forced_forms.h), for every form this
// processor runs. "FORM-direct" calls the same forms from vx_imaging linked
// into this program, and "dispatch" this program's own AndConstC3 entry after
// the attach code's choice: Process's own cost is the difference between
// "process" and the selected form called those two ways.
//
// Prints "#" context lines, then turns.h's CSV (group "win32").
//
// Usage: vx_bench_win32 [--smoke] [--turns N] [--placements N] [--sizes WxH,...]

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/turns.h"
#include "bench/common/vector_copy.h"
#include "bench/win32/forced_forms.h"
#include "hostapi/frame_layout.h"
#include "imaging/and_const.h"
#include "imaging/and_const_dispatch.h"
#include "imaging/form_choice.h"
#include "imaging/form_table.h"
#include "imaging/x86/cpu_probes.h"
#include "imaging/x86/streaming.h"
#include "tests/support/frames.h"
#include "tests/support/random_bytes.h"

namespace {

struct FrameSize {
  int32_t width;
  int32_t height;
};
// Frames of a few pixels time the call; then frames in L1, L2, L3 and memory.
constexpr FrameSize kSizes[] = {{16, 1},    {64, 1},    {320, 10},    {160, 120},  {1280, 40},
                                {320, 240}, {640, 480}, {1920, 1080}, {3840, 2160}};
constexpr size_t kUnalignedOffset = 1;  // source only; the output stays page-aligned

// Source and destination of one layout on guarded pages, the source starting
// at an offset into its first page.
class Frames {
 public:
  Frames(FrameSize size, size_t sourceOffset)
      : width_(size.width),
        height_(size.height),
        step_(RowStep(3, size.width)),
        source_(Frame::AtPageOffset(size.width, size.height, 3, step_, sourceOffset, 0)),
        destination_(Frame::AtPageOffset(size.width, size.height, 3, step_, 0, 0)) {
    // Without its pages the layout measured is not this one; the support code has said why.
    if (!source_.guarded() || !destination_.guarded()) std::exit(1);
    VxFillRandom(source_.data(), bytes(), 1);
  }

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int32_t step() const { return step_; }
  size_t bytes() const { return source_.size(); }
  const uint8_t* source() const { return source_.data(); }
  uint8_t* destination() { return destination_.data(); }
  FrameDescriptor* input() { return source_.descriptor(); }
  FrameDescriptor* output() { return destination_.descriptor(); }

 private:
  int32_t width_, height_, step_;
  Frame source_;
  Frame destination_;
};

const uint8_t kRedMask[3] = {0x00, 0x00, 0xFF};  // what Process builds for red

void Memcpy(uint8_t* dst, const uint8_t* src, size_t bytes) { std::memcpy(dst, src, bytes); }

// One of: Process of a library, a form called directly, a copy.
struct Method {
  std::string name;
  const Effect* effect = nullptr;
  AndConstC3Entry form = nullptr;
  vector_copy::Copy copy = nullptr;
};

void RunOnce(const Method& m, Frames& f) {
  if (m.effect != nullptr) {
    FrameDescriptor* inputs[1] = {f.input()};
    FrameDescriptor* outputs[1] = {f.output()};
    m.effect->process(m.effect->object, inputs, outputs, 0);
  } else if (m.form != nullptr) {
    m.form(f.source(), f.step(), kRedMask, f.destination(), f.step(), f.width(), f.height());
  } else {
    m.copy(f.destination(), f.source(), f.bytes());
  }
}

// The copies, the library's own choice, each forced form, this program's
// dispatch entry, then every form this processor runs called directly.
std::vector<Method> Methods(const std::vector<Effect>& effects) {
  std::vector<Method> methods{{"memcpy", nullptr, nullptr, Memcpy}};
  const ProcessorFeatures features = ThisProcessorFeatures();
  if (const vector_copy::Copy copy = vector_copy::Widest(features)) {
    methods.push_back({"copy", nullptr, nullptr, copy});
  }
  methods.push_back({"process", &effects[0]});
  for (size_t i = 1; i < effects.size(); ++i) {
    methods.push_back({"process-" + effects[i].form, &effects[i]});
  }
  methods.push_back({"dispatch", nullptr, AndConstC3});
  for (const FormEntry& form : kForms) {
    if (Provides(features, form.needs)) {
      methods.push_back({std::string(form.name) + "-direct", nullptr, form.c3});
    }
  }
  return methods;
}

// Every method must write what the portable form writes, or its speed means nothing.
bool OutputsAgree(const std::vector<Method>& methods) {
  const FrameSize sizes[] = {{67, 5}, {33, 3}, {320, 4}};
  bool ok = true;
  for (const FrameSize size : sizes) {
    for (const size_t offset : {size_t{0}, kUnalignedOffset}) {
      Frames f(size, offset);
      std::vector<uint8_t> expected(f.bytes(), 0xA5);
      AndConstC3Portable(f.source(), f.step(), kRedMask, expected.data(), f.step(), f.width(),
                         f.height());
      for (const Method& m : methods) {
        if (m.copy != nullptr) continue;
        std::memset(f.destination(), 0xA5, f.bytes());
        RunOnce(m, f);
        if (std::memcmp(f.destination(), expected.data(), f.bytes()) != 0) {
          std::fprintf(stderr, "%s differs from the portable form at %dx%d\n", m.name.c_str(),
                       size.width, size.height);
          ok = false;
        }
      }
    }
  }
  return ok;
}

// "WxH,WxH,..."; empty when the text is not such a list.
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

// The processor's brand string, leaves 0x80000002 to 0x80000004.
std::string CpuName() {
  uint32_t registers[4];
  if (CpuidSupported() == 0 || QueryCpuid(registers, 0x80000000u, 0) < 0x80000004u) {
    return "unknown";
  }
  char name[49] = {};
  for (uint32_t leaf = 0; leaf < 3; ++leaf) {
    QueryCpuid(registers, 0x80000002u + leaf, 0);
    std::memcpy(name + 16 * leaf, registers, 16);
  }
  std::string s(name);
  s.erase(0, s.find_first_not_of(' '));
  return s;
}

std::string WineVersion() {
  HMODULE ntdll = GetModuleHandleA("ntdll.dll");
  using VersionFn = const char*(CDECL*)();
  const auto version = reinterpret_cast<VersionFn>(
      reinterpret_cast<void*>(GetProcAddress(ntdll, "wine_get_version")));
  return version != nullptr ? version() : "none";
}

// What the attach code chooses, worked out by the same code linked here.
const char* SelectedForm() {
  char forced[32];
  const bool given = ReadFormSwitch(forced, sizeof forced);
  return VariantName(ChooseVariant(given ? forced : nullptr, ThisProcessorFeatures()));
}

}  // namespace

int main(int argc, char** argv) {
  size_t turnCount = 301;
  size_t placementCount = 8;
  std::vector<FrameSize> sizes(std::begin(kSizes), std::end(kSizes));
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--smoke") {
      turnCount = 1;
      placementCount = 1;
    } else if (arg == "--turns" && i + 1 < argc) {
      turnCount = static_cast<size_t>(std::max(1, std::atoi(argv[++i])));
    } else if (arg == "--placements" && i + 1 < argc) {
      placementCount = static_cast<size_t>(std::max(1, std::atoi(argv[++i])));
    } else if (arg == "--sizes" && i + 1 < argc && !(sizes = ParseSizes(argv[++i])).empty()) {
    } else {
      std::fprintf(stderr, "usage: %s [--smoke] [--turns N] [--placements N] [--sizes WxH,...]\n",
                   argv[0]);
      return 2;
    }
  }

  std::vector<Effect> effects = OpenEffects();
  if (effects.empty()) return 1;
  SelectVariant();  // this program's AndConstC3, as the library's attach does
  const std::vector<Method> methods = Methods(effects);
  if (!OutputsAgree(methods)) {
    CloseEffects(effects);
    return 1;
  }

  std::printf("# cpu: %s\n", CpuName().c_str());
  std::printf("# wine: %s\n", WineVersion().c_str());
  std::printf("# compiler: %s\n", __VERSION__);
  std::printf("# selected_form: %s\n", SelectedForm());
  std::string forms;
  for (const std::string& form : ForcedForms()) forms += (forms.empty() ? "" : " ") + form;
  std::printf("# forms: %s\n", forms.c_str());
  std::printf("# streaming_threshold_bytes: %u\n", StreamingThreshold());
  std::printf("# placements: %zu\n", placementCount);
  std::printf("# copy: %s\n", vector_copy::Describe(vector_copy::Widest(ThisProcessorFeatures())));
  turns::Header();

  for (const FrameSize size : sizes) {
    for (const size_t offset : {size_t{0}, kUnalignedOffset}) {
      std::vector<std::unique_ptr<Frames>> placements;
      for (size_t i = 0; i < placementCount; ++i) {
        placements.push_back(std::make_unique<Frames>(size, offset));
        for (const Method& m : methods) RunOnce(m, *placements.back());  // pages in
      }
      std::vector<turns::Method> timed;
      for (const Method& m : methods) {
        timed.push_back({m.name, [&m, &placements](size_t p) { RunOnce(m, *placements[p]); }});
      }
      const turns::Case c{"win32",
                          std::to_string(size.width) + "x" + std::to_string(size.height),
                          offset == 0 ? "aligned" : "unaligned",
                          "distinct",
                          static_cast<double>(placements[0]->bytes()),
                          placements.size()};
      turns::Measure(timed, c, turnCount);
    }
  }
  CloseEffects(effects);
  return 0;
}
