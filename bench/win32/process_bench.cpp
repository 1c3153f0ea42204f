// Frame throughput through the product: Vexelchroma.dll loaded as a host
// loads it, Process called per frame, against memcpy of the same bytes in the
// same 32-bit process and a plain vector copy (the faster of the two copies
// is the machine's limit). "process" runs the form the library chooses itself;
// "process-<form>" runs a copy of the library loaded with that form forced
// through VEXELCHROMA_FORM (each copy is a module of its own, so each keeps
// its own choice), for every form this processor can run. The "-direct"
// methods call the same forms from vx_imaging linked into this program, and
// "dispatch" calls this program's own AndConstC3 entry after the attach
// code's choice: Process's own cost is the difference between "process" and
// the selected form called those two ways.
//
// Every method runs on the same buffers: for each layout several pairs of
// frames (placements), used in turn by the rounds and by the quick turns, so
// that no figure rests on one lucky or unlucky placement of the pages. A
// sample times a number of frames after one untimed frame of the same
// method, so the cache holds what that method leaves behind (non-temporal
// stores leave the destination out of it), not what the method before it
// left. The methods take turns within
// every round, in a new order each round, so that no method always follows
// the same one and a change in the machine's load touches them alike.
//
// Prints CSV on stdout (lines starting with # are context): per method its
// fastest and median sample, and the median over rounds of its ratio to
// memcpy and to the selected form called directly, each taken within one
// round; then the quick turns ("pair:" and "limit:" lines, see PrintPairs
// and PrintLimit).
//
// Usage: vx_bench_win32 [--smoke] [--rounds N] [--sample-mib N] [--pairs N]
//                       [--placements N] [--destination-offset N] [--sizes WxH,...]

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "and_const.h"
#include "and_const_dispatch.h"
#include "form_choice.h"
#include "form_table.h"
#include "hostapi/frame_layout.h"
#include "hostapi/host_interface.h"
#include "hostkit/calls.h"
#include "hostkit/plugin_module.h"
#include "streaming.h"
#include "tests/support/frames.h"
#include "tests/support/random_bytes.h"
#include "vector_copy.h"

namespace {

struct FrameSize {
  int32_t width;
  int32_t height;
};
constexpr FrameSize kSizes[] = {{320, 240}, {640, 480}, {1920, 1080}, {3840, 2160}};
constexpr size_t kUnalignedOffset = 1;  // source only; the output stays aligned

int32_t __stdcall IgnoreMessages(QVEffect*, int32_t, int32_t, int32_t) { return 0; }

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  return static_cast<double>(to.QuadPart - from.QuadPart) / frequency;
}

// Buffers on guarded pages; the source and the destination start at offsets
// into their first page.
class Frames {
 public:
  Frames(FrameSize size, size_t sourceOffset, size_t destinationOffset = 0)
      : width_(size.width),
        height_(size.height),
        step_(RowStep(3, size.width)),
        source_(Frame::AtPageOffset(size.width, size.height, 3, step_, sourceOffset, 0)),
        destination_(Frame::AtPageOffset(size.width, size.height, 3, step_, destinationOffset, 0)) {
    // Without its pages the layout measured is not this one; hostkit has said why.
    if (!source_.guarded() || !destination_.guarded()) std::exit(1);
    VxFillRandom(source_.data(), bytes(), 1);
  }
  Frames(const Frames&) = delete;
  Frames& operator=(const Frames&) = delete;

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

// Several pairs of frames of one layout: where the pages lie moves the
// figures of identical code by several per cent (see bench/notes.md), so
// every method runs on each of them in turn.
using Placements = std::vector<std::unique_ptr<Frames>>;

struct Effect {
  std::string form;      // forced through the switch; empty: the library's own choice
  std::string copyPath;  // the copy loaded for a forced form, deleted at the end
  std::unique_ptr<PluginModule> module = std::make_unique<PluginModule>();
  QVEffect* object = nullptr;
  ProcessEntry process = nullptr;
};

// Loads the library, or for a forced form a copy of it under a name of its
// own with the switch set while it attaches.
bool OpenEffect(Effect& effect) {
  std::string path = PluginBesideProgram();
  if (!effect.form.empty()) {
    char temp[MAX_PATH];
    const DWORD length = GetTempPathA(MAX_PATH, temp);
    if (length == 0 || length >= MAX_PATH) {
      std::fprintf(stderr, "no temporary folder\n");
      return false;
    }
    effect.copyPath = std::string(temp) + "vx_bench_" + effect.form + ".dll";
    if (!CopyFileA(path.c_str(), effect.copyPath.c_str(), FALSE)) {
      std::fprintf(stderr, "CopyFile to %s failed, error %lu\n", effect.copyPath.c_str(),
                   GetLastError());
      return false;
    }
    path = effect.copyPath;
    SetEnvironmentVariableA(kFormVariable, effect.form.c_str());
  }
  std::string problem;
  const bool opened = effect.module->Open(path, &problem);
  if (!effect.form.empty()) SetEnvironmentVariableA(kFormVariable, nullptr);
  if (!opened) {
    std::fprintf(stderr, "%s: %s\n", path.c_str(), problem.c_str());
    return false;
  }
  effect.object = effect.module->loadEffect()(IgnoreMessages, 0, nullptr);
  if (effect.object == nullptr) {
    std::fprintf(stderr, "LoadEffect returned null\n");
    return false;
  }
  // The table's address is word 0 of the object; the channel is red from creation.
  effect.process = TypedEntryOf<ProcessEntry>(effect.object, SlotProcess);
  return true;
}

void CloseEffect(Effect& effect) {
  if (effect.object != nullptr) CallDestructor(effect.object, 1);  // bit 0: free
  effect.module.reset();
  if (!effect.copyPath.empty()) DeleteFileA(effect.copyPath.c_str());
}

const uint8_t kRedMask[3] = {0x00, 0x00, 0xFF};  // what Process builds for red

void Memcpy(uint8_t* dst, const uint8_t* src, size_t bytes) { std::memcpy(dst, src, bytes); }

struct Method {
  std::string name;
  AndConstC3Form form;               // called directly; null: a copy or Process
  const Effect* effect;              // Process of this library; null: a copy or a direct call
  vector_copy::Copy copy = nullptr;  // a copy of the frame's bytes
};

// What the attach code chooses, worked out by the same code linked here.
int32_t SelectedVariant() {
  char forced[32];
  const bool given = ReadFormSwitch(forced, sizeof forced);
  return ChooseVariant(given ? forced : nullptr, ThisProcessorFeatures());
}

// memcpy, the library's own choice, this program's dispatch entry, then every
// form this processor can run through a library copy with the form forced,
// then called directly, and last the vector copy.
std::vector<Method> Methods(const std::vector<Effect>& effects) {
  std::vector<Method> methods{{"memcpy", nullptr, nullptr, Memcpy},
                              {"process", nullptr, &effects[0]},
                              {"dispatch", AndConstC3, nullptr}};
  for (size_t i = 1; i < effects.size(); ++i) {
    methods.push_back({"process-" + effects[i].form, nullptr, &effects[i]});
  }
  const ProcessorFeatures features = ThisProcessorFeatures();
  for (const FormEntry& form : kForms) {
    if (Provides(features, form.needs)) {
      methods.push_back(
          {std::string(form.name) + "-direct", AndConstC3Variants[form.variant], nullptr});
    }
  }
  if (const vector_copy::Copy copy = vector_copy::Widest(features)) {
    methods.push_back({"copy", nullptr, nullptr, copy});
  }
  return methods;
}

size_t MethodNamed(const std::vector<Method>& methods, const std::string& name) {
  for (size_t k = 0; k < methods.size(); ++k) {
    if (methods[k].name == name) return k;
  }
  return methods.size();
}

// The value below which a fraction q of the samples lie (nearest rank).
double Quantile(std::vector<double> v, double q) {
  std::sort(v.begin(), v.end());
  const size_t last = v.size() - 1;
  return v[std::min(last, static_cast<size_t>(q * static_cast<double>(last) + 0.5))];
}
double Median(const std::vector<double>& v) { return Quantile(v, 0.5); }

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

// The forms the switch can force that this processor runs.
std::vector<std::string> ForcedForms() {
  const ProcessorFeatures features = ThisProcessorFeatures();
  std::vector<std::string> forms;
  for (const FormEntry& form : kForms) {
    if (Provides(features, form.needs)) forms.push_back(form.name);
  }
  return forms;
}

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

std::string CpuName() {
  int registers[4];
  __asm__ volatile("cpuid"
                   : "=a"(registers[0]), "=b"(registers[1]), "=c"(registers[2]), "=d"(registers[3])
                   : "a"(0x80000000u), "c"(0));
  if (static_cast<uint32_t>(registers[0]) < 0x80000004u) return "unknown";
  char name[49] = {};
  for (uint32_t leaf = 0; leaf < 3; ++leaf) {
    __asm__ volatile("cpuid"
                     : "=a"(registers[0]), "=b"(registers[1]), "=c"(registers[2]),
                       "=d"(registers[3])
                     : "a"(0x80000002u + leaf), "c"(0));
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

// seconds[j][p]: the time of turn p of methods[which[j]], about 8 MiB of
// frames. Turns go through the placements in blocks of every order.
std::vector<std::vector<double>> TimeTurns(const std::vector<Method>& methods,
                                           const std::vector<size_t>& which,
                                           const Placements& placements, size_t turns) {
  constexpr double kTurnBytes = 8.0 * 1024 * 1024;
  const double bytes = static_cast<double>(placements[0]->bytes());
  const int frames = std::max(1, static_cast<int>(kTurnBytes / bytes));
  const size_t n = which.size();
  std::vector<std::vector<double>> seconds(n, std::vector<double>(turns));
  for (size_t p = 0; p < turns; ++p) {
    Frames& f = *placements[p / (2 * n) % placements.size()];
    for (size_t i = 0; i < n; ++i) {
      // Each first and last in turn, forwards and backwards.
      const size_t j = (p / n % 2 == 0) ? (p + i) % n : (p + n - i) % n;
      const Method& m = methods[which[j]];
      LARGE_INTEGER t0, t1;
      QueryPerformanceCounter(&t0);
      for (int k = 0; k < frames; ++k) RunOnce(m, f);
      QueryPerformanceCounter(&t1);
      seconds[j][p] = Seconds(t0, t1);
    }
  }
  return seconds;
}

// Process (of the library's own choice, and of the copy with that form
// forced) and the dispatch entry against the selected form called directly,
// in quick turns (a few milliseconds apart at most, so that the machine's
// load is nearly the same for all), the order turning every time.
// Prints, per method against the last, the median of the time ratios
// (direct / method: above 1, the method is faster) and their quartiles, as
// "pair:METHOD/DIRECT,size,source,median,q1,q3,count,lowest,highest" lines,
// the last two the lowest and highest median of one placement.
void PrintPairs(const std::vector<Method>& methods, const std::vector<size_t>& which,
                const Placements& placements, size_t pairs, FrameSize size, bool aligned) {
  const size_t n = which.size();
  const size_t block = 2 * n;
  const std::vector<std::vector<double>> seconds = TimeTurns(methods, which, placements, pairs);
  const std::vector<double>& direct = seconds[n - 1];
  for (size_t j = 0; j + 1 < n; ++j) {
    std::vector<double> ratio(pairs);
    std::vector<std::vector<double>> byPlacement(placements.size());
    for (size_t p = 0; p < pairs; ++p) {
      ratio[p] = direct[p] / seconds[j][p];
      byPlacement[p / block % placements.size()].push_back(ratio[p]);
    }
    double lowest = 1e30, highest = 0;
    for (const std::vector<double>& r : byPlacement) {
      if (r.empty()) continue;
      lowest = std::min(lowest, Median(r));
      highest = std::max(highest, Median(r));
    }
    std::printf("pair:%s/%s,%dx%d,%s,%.3f,%.3f,%.3f,%u,%.3f,%.3f\n", methods[which[j]].name.c_str(),
                methods[which[n - 1]].name.c_str(), size.width, size.height,
                aligned ? "aligned" : "unaligned", Median(ratio), Quantile(ratio, 0.25),
                Quantile(ratio, 0.75), static_cast<unsigned>(pairs), lowest, highest);
  }
}

// Every Process method (the library's choice and each forced form) against
// the limit, in quick turns with memcpy and the vector copy: per turn, the
// faster copy's time over the method's. Prints
// "limit:METHOD,size,source,median,q1,q3,memcpy_median,memcpy_q1,memcpy_q3"
// (the last three against memcpy alone), the two copies' lines too.
void PrintLimit(const std::vector<Method>& methods, const Placements& placements, size_t turns,
                FrameSize size, bool aligned) {
  std::vector<size_t> which;
  for (size_t k = 0; k < methods.size(); ++k) {
    if (methods[k].effect != nullptr) which.push_back(k);
  }
  const size_t memcpyAt = which.size();
  which.push_back(0);
  const size_t copy = MethodNamed(methods, "copy");
  if (copy < methods.size()) which.push_back(copy);
  const std::vector<std::vector<double>> seconds = TimeTurns(methods, which, placements, turns);
  std::vector<double> limit(seconds[memcpyAt]);
  for (size_t p = 0; p < turns; ++p) limit[p] = std::min(limit[p], seconds.back()[p]);
  for (size_t j = 0; j < which.size(); ++j) {
    std::vector<double> toLimit(turns), toMemcpy(turns);
    for (size_t p = 0; p < turns; ++p) {
      toLimit[p] = limit[p] / seconds[j][p];
      toMemcpy[p] = seconds[memcpyAt][p] / seconds[j][p];
    }
    std::printf("limit:%s,%dx%d,%s,%.3f,%.3f,%.3f,%.3f,%.3f,%.3f\n", methods[which[j]].name.c_str(),
                size.width, size.height, aligned ? "aligned" : "unaligned", Median(toLimit),
                Quantile(toLimit, 0.25), Quantile(toLimit, 0.75), Median(toMemcpy),
                Quantile(toMemcpy, 0.25), Quantile(toMemcpy, 0.75));
  }
}

}  // namespace

int main(int argc, char** argv) {
  bool smoke = false;
  size_t rounds = 25;
  double sampleMib = 64;
  size_t destinationOffset = 0;
  size_t pairs = 301;
  size_t placementCount = 8;
  std::vector<FrameSize> sizes(std::begin(kSizes), std::end(kSizes));
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--smoke") {
      smoke = true;
    } else if (arg == "--rounds" && i + 1 < argc) {
      rounds = static_cast<size_t>(std::max(1, std::atoi(argv[++i])));
    } else if (arg == "--sample-mib" && i + 1 < argc) {
      sampleMib = std::max(0.0, std::atof(argv[++i]));
    } else if (arg == "--placements" && i + 1 < argc) {
      placementCount = static_cast<size_t>(std::max(1, std::atoi(argv[++i])));
    } else if (arg == "--pairs" && i + 1 < argc) {
      pairs = static_cast<size_t>(std::max(1, std::atoi(argv[++i])));
    } else if (arg == "--destination-offset" && i + 1 < argc) {
      destinationOffset = static_cast<size_t>(std::max(0, std::atoi(argv[++i]))) % 4096;
    } else if (arg == "--sizes" && i + 1 < argc && !(sizes = ParseSizes(argv[++i])).empty()) {
    } else {
      std::fprintf(stderr,
                   "usage: %s [--smoke] [--rounds N] [--sample-mib N] [--pairs N] [--placements N] "
                   "[--destination-offset N] "
                   "[--sizes WxH,...]\n",
                   argv[0]);
      return 2;
    }
  }
  // A 3840x2160 frame is 24 MiB: a sample of a few of them still leaves the
  // first frame's cache state a small part of it.
  int minFramesPerSample = 4;
  if (smoke) {
    rounds = 1;
    sampleMib = 0;
    minFramesPerSample = 1;
    pairs = 1;
    placementCount = 1;
  }

  // The library's own choice first, then one copy per forced form.
  std::vector<Effect> effects(1);
  for (const std::string& form : ForcedForms()) {
    effects.emplace_back();
    effects.back().form = form;
  }
  bool opened = true;
  for (Effect& effect : effects) opened = opened && OpenEffect(effect);
  SelectVariant();  // this program's AndConstC3, as the library's attach does
  const std::vector<Method> methods = Methods(effects);
  if (!opened || !OutputsAgree(methods)) {
    for (Effect& effect : effects) CloseEffect(effect);
    return 1;
  }

  const int32_t selected = SelectedVariant();
  const size_t selectedDirect =
      MethodNamed(methods, std::string(VariantName(selected)) + "-direct");
  std::printf("# cpu: %s\n", CpuName().c_str());
  std::printf("# wine: %s\n", WineVersion().c_str());
  std::printf("# compiler: %s\n", __VERSION__);
  std::printf("# selected_variant: %d\n", selected);
  std::printf("# selected_form: %s\n", VariantName(selected));
  std::string timed;
  for (const std::string& form : ForcedForms()) timed += (timed.empty() ? "" : " ") + form;
  std::printf("# forms: %s\n", timed.c_str());
  std::printf("# streaming_threshold_bytes: %u\n", StreamingThreshold());
  std::printf("# narrow_stores_threshold_bytes: %u\n", NarrowStoresThreshold());
  std::printf("# rounds: %u\n", static_cast<unsigned>(rounds));
  std::printf("# sample_mib: %g\n", sampleMib);
  std::printf("# min_frames_per_sample: %d\n", minFramesPerSample);
  std::printf("# destination_offset: %u\n", static_cast<unsigned>(destinationOffset));
  std::printf("# pairs: %u\n", static_cast<unsigned>(pairs));
  std::printf("# placements: %u\n", static_cast<unsigned>(placementCount));
  std::printf("# copy: %s\n", vector_copy::Describe(vector_copy::Widest(ThisProcessorFeatures())));
  std::printf(
      "method,size,source,ns_per_frame,bytes_per_frame,gb_per_s,ratio_to_memcpy,median_ns,"
      "round_ratio_to_memcpy,round_ratio_to_selected_direct\n");

  const size_t count = methods.size();
  for (const FrameSize size : sizes) {
    for (const size_t offset : {size_t{0}, kUnalignedOffset}) {
      Placements placements;
      for (size_t i = 0; i < placementCount; ++i) {
        placements.push_back(std::make_unique<Frames>(size, offset, destinationOffset));
        for (const Method& m : methods) RunOnce(m, *placements.back());  // pages in
      }
      const double bytes = static_cast<double>(placements[0]->bytes());
      const double wanted = sampleMib * 1024.0 * 1024.0 / bytes;
      const int framesPerSample = std::max(minFramesPerSample, static_cast<int>(wanted));
      // seconds[k][r]: method k's time per frame in round r.
      std::vector<std::vector<double>> seconds(count, std::vector<double>(rounds));
      std::vector<size_t> order(count);
      for (size_t k = 0; k < count; ++k) order[k] = k;
      uint64_t seed = VxRandomState(0x2545F491u);
      for (size_t r = 0; r < rounds; ++r) {
        // A new order every round (Fisher-Yates on a fixed sequence).
        for (size_t i = count - 1; i > 0; --i) {
          std::swap(order[i], order[static_cast<size_t>((VxNextRandom(&seed) >> 8) % (i + 1))]);
        }
        Frames& f = *placements[r % placements.size()];
        for (const size_t k : order) {
          RunOnce(methods[k], f);  // the cache as this method leaves it
          LARGE_INTEGER t0, t1;
          QueryPerformanceCounter(&t0);
          for (int n = 0; n < framesPerSample; ++n) RunOnce(methods[k], f);
          QueryPerformanceCounter(&t1);
          seconds[k][r] = Seconds(t0, t1) / framesPerSample;
        }
      }
      const double bestMemcpy = *std::min_element(seconds[0].begin(), seconds[0].end());
      for (size_t k = 0; k < count; ++k) {
        const double best = *std::min_element(seconds[k].begin(), seconds[k].end());
        std::vector<double> toMemcpy(rounds), toSelected(rounds);
        for (size_t r = 0; r < rounds; ++r) {
          toMemcpy[r] = seconds[0][r] / seconds[k][r];
          toSelected[r] = selectedDirect < count ? seconds[selectedDirect][r] / seconds[k][r] : 0;
        }
        std::printf("%s,%dx%d,%s,%.0f,%u,%.3f,%.3f,%.0f,%.3f,%.3f\n", methods[k].name.c_str(),
                    size.width, size.height, offset == 0 ? "aligned" : "unaligned", best * 1e9,
                    static_cast<unsigned>(bytes), bytes / best / 1e9, bestMemcpy / best,
                    Median(seconds[k]) * 1e9, Median(toMemcpy), Median(toSelected));
      }
      if (selectedDirect < count) {
        std::vector<size_t> which{1};  // process
        const size_t copy = MethodNamed(methods, std::string("process-") + VariantName(selected));
        if (copy < count) which.push_back(copy);
        which.push_back(2);  // dispatch
        which.push_back(selectedDirect);
        PrintPairs(methods, which, placements, pairs, size, offset == 0);
      }
      // Frames of a few pixels time the call, not the bytes: no limit for them.
      if (bytes >= 4096) PrintLimit(methods, placements, pairs, size, offset == 0);
      std::fflush(stdout);
    }
  }
  for (Effect& effect : effects) CloseEffect(effect);
  return 0;
}
