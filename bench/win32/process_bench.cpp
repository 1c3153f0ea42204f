// Frame throughput through the product: Vexelchroma.dll loaded as a host
// loads it, Process called per frame, against memcpy of the same bytes in the
// same 32-bit process. The portable form cannot be chosen inside the DLL, so
// it is measured from vx_imaging linked into this program, on the same frames.
//
// Prints CSV on stdout (lines starting with # are context); each figure is the
// fastest of several samples, and the methods take turns within every round
// so that a change in the machine's load touches them alike.
//
// Usage: vx_bench_win32 [--smoke] [--rounds N] [--sample-mib N]

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "and_const.h"
#include "and_const_dispatch.h"
#include "hostapi/host_interface.h"
#include "hostkit/calls.h"
#include "hostkit/frames.h"

namespace {

struct FrameSize {
  int32_t width;
  int32_t height;
};
constexpr FrameSize kSizes[] = {{320, 240}, {640, 480}, {1920, 1080}, {3840, 2160}};
constexpr size_t kUnalignedOffset = 1;  // source only; the output stays aligned

using ProcessFn = int32_t(__stdcall*)(void* self, FrameDescriptor** inputs,
                                      FrameDescriptor** outputs, int32_t unused);

int32_t __stdcall IgnoreMessages(QVEffect*, int32_t, int32_t, int32_t) { return 0; }

int32_t RowStep(int32_t width) { return (width * 3 + 3) / 4 * 4; }

double Seconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  static const double frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return static_cast<double>(f.QuadPart);
  }();
  return static_cast<double>(to.QuadPart - from.QuadPart) / frequency;
}

// Page-aligned buffers on guarded pages; the source starts at an offset.
class Frames {
 public:
  Frames(FrameSize size, size_t sourceOffset)
      : width_(size.width),
        height_(size.height),
        step_(RowStep(size.width)),
        source_(Frame::AtPageOffset(size.width, size.height, 3, step_, sourceOffset, 0)),
        destination_(Frame::AtPageOffset(size.width, size.height, 3, step_, 0, 0)) {
    // Without its pages the layout measured is not this one; hostkit has said why.
    if (!source_.guarded() || !destination_.guarded()) std::exit(1);
    uint32_t x = 0x12345678u;
    for (size_t i = 0; i < bytes(); ++i) {
      x = x * 1664525u + 1013904223u;
      source_.data()[i] = static_cast<uint8_t>(x >> 24);
    }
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

struct Effect {
  HMODULE module = nullptr;
  void* object = nullptr;
  ProcessFn process = nullptr;
};

std::string ExeDirectory() {
  char exe[MAX_PATH];
  const DWORD length = GetModuleFileNameA(nullptr, exe, MAX_PATH);
  std::string path(exe, length);
  return path.substr(0, path.find_last_of("\\/") + 1);
}

bool OpenEffect(Effect& effect) {
  const std::string path = ExeDirectory() + "Vexelchroma.dll";
  effect.module = LoadLibraryA(path.c_str());
  if (effect.module == nullptr) {
    std::fprintf(stderr, "LoadLibrary(%s) failed, error %lu\n", path.c_str(), GetLastError());
    return false;
  }
  const auto load = reinterpret_cast<LoadEffectEntry>(
      reinterpret_cast<void*>(GetProcAddress(effect.module, kLoadEffectExport)));
  if (load == nullptr) {
    std::fprintf(stderr, "no LoadEffect export\n");
    return false;
  }
  effect.object = load(IgnoreMessages, 0, nullptr);
  if (effect.object == nullptr) {
    std::fprintf(stderr, "LoadEffect returned null\n");
    return false;
  }
  // The table's address is word 0 of the object; the channel is red from creation.
  effect.process = reinterpret_cast<ProcessFn>(EntryOf(effect.object, SlotProcess));
  return true;
}

void CloseEffect(Effect& effect) {
  if (effect.object != nullptr) CallDestructor(effect.object, 1);  // bit 0: free
  if (effect.module != nullptr) FreeLibrary(effect.module);
}

const uint8_t kRedMask[3] = {0x00, 0x00, 0xFF};  // what Process builds for red

struct Method {
  const char* name;
  AndConstC3Form form;  // null: one of the two below
  bool isMemcpy;
  bool isProcess;
};

std::vector<Method> Methods() {
  std::vector<Method> methods{{"memcpy", nullptr, true, false},
                              {"process", nullptr, false, true},
                              {"portable", AndConstC3Portable, false, false}};
  // The same forms as in the DLL, called directly: Process's own cost shows
  // as the difference.
  if (AndConstC3Variants[1] != nullptr)
    methods.push_back({"sse2-direct", AndConstC3Variants[1], false, false});
  if (AndConstC3Variants[2] != nullptr)
    methods.push_back({"sse3-direct", AndConstC3Variants[2], false, false});
  return methods;
}

void RunOnce(const Method& m, const Effect& effect, Frames& f) {
  if (m.isMemcpy) {
    std::memcpy(f.destination(), f.source(), f.bytes());
  } else if (m.isProcess) {
    FrameDescriptor* inputs[1] = {f.input()};
    FrameDescriptor* outputs[1] = {f.output()};
    effect.process(effect.object, inputs, outputs, 0);
  } else {
    m.form(f.source(), f.step(), kRedMask, f.destination(), f.step(), f.width(), f.height());
  }
}

// Process must write what the portable form writes, or its speed means nothing.
bool OutputsAgree(const Effect& effect) {
  const FrameSize sizes[] = {{67, 5}, {33, 3}, {320, 4}};
  bool ok = true;
  for (const FrameSize size : sizes) {
    for (const size_t offset : {size_t{0}, kUnalignedOffset}) {
      Frames f(size, offset);
      std::vector<uint8_t> expected(f.bytes(), 0xA5);
      AndConstC3Portable(f.source(), f.step(), kRedMask, expected.data(), f.step(), f.width(),
                         f.height());
      for (const Method& m : Methods()) {
        if (m.isMemcpy) continue;
        std::memset(f.destination(), 0xA5, f.bytes());
        RunOnce(m, effect, f);
        if (std::memcmp(f.destination(), expected.data(), f.bytes()) != 0) {
          std::fprintf(stderr, "%s differs from the portable form at %dx%d\n", m.name, size.width,
                       size.height);
          ok = false;
        }
      }
    }
  }
  return ok;
}

// What the attach code chooses, decided by the same code linked here.
int32_t SelectedVariant() {
  const int32_t saved = VariantIndex;
  SelectVariant();
  const int32_t chosen = VariantIndex;
  VariantIndex = saved;
  return chosen;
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

}  // namespace

int main(int argc, char** argv) {
  bool smoke = false;
  int rounds = 15;
  double sampleMib = 64;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--smoke") {
      smoke = true;
    } else if (arg == "--rounds" && i + 1 < argc) {
      rounds = std::max(1, std::atoi(argv[++i]));
    } else if (arg == "--sample-mib" && i + 1 < argc) {
      sampleMib = std::max(0.0, std::atof(argv[++i]));
    } else {
      std::fprintf(stderr, "usage: %s [--smoke] [--rounds N] [--sample-mib N]\n", argv[0]);
      return 2;
    }
  }
  if (smoke) {
    rounds = 1;
    sampleMib = 0;
  }

  Effect effect;
  if (!OpenEffect(effect)) return 1;
  if (!OutputsAgree(effect)) return 1;

  std::printf("# cpu: %s\n", CpuName().c_str());
  std::printf("# wine: %s\n", WineVersion().c_str());
  std::printf("# compiler: %s\n", __VERSION__);
  std::printf("# selected_variant: %d\n", SelectedVariant());
  std::printf("# rounds: %d\n", rounds);
  std::printf("method,size,source,ns_per_frame,bytes_per_frame,gb_per_s,ratio_to_memcpy\n");

  const std::vector<Method> methods = Methods();
  for (const FrameSize size : kSizes) {
    for (const size_t offset : {size_t{0}, kUnalignedOffset}) {
      Frames f(size, offset);
      const double wanted = sampleMib * 1024.0 * 1024.0 / static_cast<double>(f.bytes());
      const int framesPerSample = std::max(1, static_cast<int>(wanted));
      std::vector<double> best(methods.size(), 1e30);
      for (const Method& m : methods) RunOnce(m, effect, f);  // warm caches and pages
      for (int r = 0; r < rounds; ++r) {
        for (size_t k = 0; k < methods.size(); ++k) {
          LARGE_INTEGER t0, t1;
          QueryPerformanceCounter(&t0);
          for (int n = 0; n < framesPerSample; ++n) RunOnce(methods[k], effect, f);
          QueryPerformanceCounter(&t1);
          best[k] = std::min(best[k], Seconds(t0, t1) / framesPerSample);
        }
      }
      for (size_t k = 0; k < methods.size(); ++k) {
        const double gbps = static_cast<double>(f.bytes()) / best[k] / 1e9;
        std::printf("%s,%dx%d,%s,%.0f,%u,%.3f,%.3f\n", methods[k].name, size.width, size.height,
                    offset == 0 ? "aligned" : "unaligned", best[k] * 1e9,
                    static_cast<unsigned>(f.bytes()), gbps, best[0] / best[k]);
      }
      std::fflush(stdout);
    }
  }
  CloseEffect(effect);
  return 0;
}
