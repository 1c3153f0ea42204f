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

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bench/common/forms_agree.h"
#include "bench/common/harness.h"
#include "bench/win32/forced_forms.h"
#include "imaging/and_const.h"
#include "imaging/and_const_dispatch.h"
#include "imaging/x86/cpu_probes.h"
#include "tests/imaging/forms.h"

namespace {

using bench::FramePair;
using bench::FrameSize;

// Before kFrameSizes: frames of a few pixels, which time the call, and frames in L1 and L2.
constexpr FrameSize kCallSizes[] = {{16, 1}, {64, 1}, {320, 10}, {160, 120}, {1280, 40}};

const uint8_t kRedMask[3] = {0x00, 0x00, 0xFF};  // what Process builds for red

void RunProcess(const Effect& effect, Frame& in, Frame& out) {
  FrameDescriptor* inputs[1] = {in.descriptor()};
  FrameDescriptor* outputs[1] = {out.descriptor()};
  effect.process(effect.object, inputs, outputs, 0);
}

// Process of each library must write what the portable form writes (the
// tests' ExpectedWindow), or its speed means nothing.
bool ProcessAgrees(const std::vector<Effect>& effects) {
  const FrameSize sizes[] = {{67, 5}, {33, 3}, {320, 4}};
  bool ok = true;
  for (const Effect& effect : effects) {
    uint64_t seed = 0;
    for (const FrameSize size : sizes) {
      for (const size_t offset : {size_t{0}, bench::kUnalignedOffset}) {
        Frame in = HostFrame(size.width, size.height, offset, ++seed);
        Frame out = HostFrame(size.width, size.height, 0, seed + 1000);
        const std::vector<uint8_t> expected = ExpectedWindow(in, out, 0);  // red
        RunProcess(effect, in, out);
        const std::string problem = FirstDifference(out.Window(), expected, out.before());
        if (problem.empty()) continue;
        std::fprintf(stderr, "Process of %s at %dx%d, source at offset %zu: %s\n",
                     effect.form.empty() ? "the library's own choice" : effect.form.c_str(),
                     size.width, size.height, offset, problem.c_str());
        ok = false;
      }
    }
  }
  return ok;
}

// The library's own choice, each forced form, then this program's dispatch
// entry and every form this processor runs, called directly.
std::vector<bench::Timed> Methods(const std::vector<Effect>& effects,
                                  const std::vector<Form>& direct) {
  std::vector<bench::Timed> methods;
  for (const Effect& effect : effects) {
    methods.push_back({effect.form.empty() ? "process" : "process-" + effect.form,
                       [&effect](FramePair& f) { RunProcess(effect, f.in(), f.out()); }});
  }
  for (const Form& form : direct) {
    methods.push_back({form.name, [&form](FramePair& f) {
                         form.Run(f.source(), f.step(), kRedMask, f.destination(), f.step(),
                                  f.width(), f.height());
                       }});
  }
  return methods;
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

}  // namespace

int main(int argc, char** argv) {
  bench::Options defaults;
  defaults.turns = 301;
  defaults.placements = 8;
  defaults.sizes.insert(defaults.sizes.begin(), std::begin(kCallSizes), std::end(kCallSizes));
  const std::optional<bench::Options> options = bench::ParseOptions(argc, argv, defaults);
  if (!options) return 2;

  std::vector<Effect> effects = OpenEffects();
  if (effects.empty()) return 1;
  SelectVariant();  // this program's AndConstC3, as the library's attach does
  std::vector<Form> direct{{"dispatch", 3, Needs::Nothing, AndConstC3}};
  for (Form form : bench::FormsHere(3)) {
    form.name += "-direct";
    direct.push_back(form);
  }
  if (!ProcessAgrees(effects) || !bench::FormsAgree(direct, {kRedMask})) {
    CloseEffects(effects);
    return 1;
  }
  const std::vector<bench::Timed> methods = Methods(effects, direct);

  std::printf("# cpu: %s\n", CpuName().c_str());
  std::printf("# wine: %s\n", WineVersion().c_str());
  std::printf("# selected_form: %s\n", bench::SelectedForm());
  std::string forms;
  for (const std::string& form : ForcedForms()) forms += (forms.empty() ? "" : " ") + form;
  std::printf("# forms: %s\n", forms.c_str());
  bench::PrintContext(*options);
  turns::Header();

  for (const FrameSize size : options->sizes) {
    for (const size_t offset : {size_t{0}, bench::kUnalignedOffset}) {
      bench::Placements placements = bench::MakePlacements(size, 3, offset, options->placements);
      for (auto& pair : placements) {
        for (const bench::Timed& m : methods) m.run(*pair);  // the code's pages in
      }
      bench::MeasureCase("win32", size, offset, "distinct", placements, methods, options->turns);
    }
  }
  CloseEffects(effects);
  return 0;
}
