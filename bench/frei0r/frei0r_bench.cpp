// f0r_update of vexelchroma.so against frei0r-plugins' own per-channel filter
// G (same memory traffic: it writes its green byte into all three colour
// bytes), both loaded with dlopen as a frei0r host loads them, and memcpy and
// a plain vector copy of the same bytes (the faster of the two is the
// machine's limit), side by side in one run.
//
//   vx_bench_frei0r --plugin PATH --peer PATH [--pairs N] [Google Benchmark flags]
//
// Names: frei0r/<memcpy|copy|vexelchroma|G>/<width>x<height>. Bytes per
// second count the frame's bytes once (read once, written once). Before
// them, N quick turns (default 201) of vexelchroma and the copies per size
// go into the context as "limit_vexelchroma_<width>x<height>" (the faster
// copy's time over vexelchroma's) and "memcpy_vexelchroma_<width>x<height>"
// (memcpy's over vexelchroma's): median and quartiles each.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "form_choice.h"
#include "form_table.h"
#include "streaming.h"
#include "tests/support/frei0r_loader.h"
#include "tests/support/random_bytes.h"
#include "vector_copy.h"

namespace {

struct FrameSize {
  unsigned int width;
  unsigned int height;
};
constexpr FrameSize kSizes[] = {{320, 240}, {640, 480}, {1920, 1080}, {3840, 2160}};

constexpr size_t kAlignment = 64;  // hosts hand frei0r at least 16-byte aligned frames

struct FreeDeleter {
  void operator()(void* p) const { std::free(p); }
};
using Buffer = std::unique_ptr<uint8_t, FreeDeleter>;

Buffer Allocate(size_t bytes) {
  auto* p = static_cast<uint8_t*>(std::aligned_alloc(kAlignment, bytes));
  if (p == nullptr) {
    std::fprintf(stderr, "out of memory for %zu bytes\n", bytes);
    std::exit(1);
  }
  return Buffer(p);
}

struct Frames {
  explicit Frames(FrameSize s)
      : size(s), bytes(size_t{s.width} * s.height * 4), in(Allocate(bytes)), out(Allocate(bytes)) {
    VxFillRandom(in.get(), bytes, 1);
    std::memset(out.get(), 0, bytes);  // pages in before timing
  }
  const uint32_t* input() const { return reinterpret_cast<const uint32_t*>(in.get()); }
  uint32_t* output() const { return reinterpret_cast<uint32_t*>(out.get()); }
  FrameSize size;
  size_t bytes;
  Buffer in, out;
};

struct Plugin {
  std::string name;
  Frei0rPlugin api{};
};

struct Case {
  std::string method;  // "memcpy", "copy" or a plug-in's name
  vector_copy::Copy copy = nullptr;  // the copies'
  const Plugin* plugin = nullptr;
  f0r_instance_t instance = nullptr;
  const Frames* frames = nullptr;
};

bool Load(const char* path, const std::string& name, Plugin* plugin) {
  char error[512];
  if (!Frei0rLoad(path, &plugin->api, error, sizeof error)) {
    std::fprintf(stderr, "%s: %s\n", path, error);
    return false;
  }
  if (plugin->api.init() != 1) {
    std::fprintf(stderr, "%s: f0r_init failed\n", path);
    return false;
  }
  plugin->name = name;
  return true;
}

// vexelchroma must write what it promises (red and alpha kept by default),
// or its speed means nothing.
bool KeepsRed(const Case& c) {
  const Frames& f = *c.frames;
  c.plugin->api.update(c.instance, 0.0, f.input(), f.output());
  for (size_t i = 0; i < f.bytes; i += 4) {
    const uint8_t* in = f.in.get() + i;
    const uint8_t* out = f.out.get() + i;
    if (out[0] != in[0] || out[1] != 0 || out[2] != 0 || out[3] != in[3]) {
      std::fprintf(stderr, "%s at %ux%u: pixel %zu is not red and alpha alone\n",
                   c.plugin->name.c_str(), f.size.width, f.size.height, i / 4);
      return false;
    }
  }
  return true;
}

// The form vexelchroma's f0r_init picks here: the same choice from the same
// code, linked into this program.
std::string ChosenForm() {
  const AndConstC4Form form = BestAndConstC4Form();
  for (const FormEntry& entry : kForms) {
    if (entry.c4 != form) continue;
    std::string name = entry.name;
    if (entry.variant == kVariantAvx2) {
      name +=
          " (16-byte stores for frames above " + std::to_string(NarrowStoresThreshold()) + " bytes";
    }
    if (entry.variant == kVariantAvx2 || entry.variant == kVariantSse2Sized) {
      name += std::string(entry.variant == kVariantAvx2 ? ", " : " (") +
              "non-temporal stores above " + std::to_string(StreamingThreshold()) + " bytes)";
    }
    return name;
  }
  return "unknown";
}

void SetThroughput(benchmark::State& state, const Frames& f) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(f.bytes));
}

void Run(benchmark::State& state, const Case& c) {
  const Frames& f = *c.frames;
  if (c.plugin == nullptr) {
    for (auto _ : state) {
      c.copy(f.out.get(), f.in.get(), f.bytes);
      benchmark::ClobberMemory();
    }
  } else {
    const auto update = c.plugin->api.update;
    double time = 0.0;
    for (auto _ : state) {
      update(c.instance, time, f.input(), f.output());
      time += 0.04;
      benchmark::ClobberMemory();
    }
  }
  SetThroughput(state, f);
}

void RunOnce(const Case& c, double time) {
  const Frames& f = *c.frames;
  if (c.plugin == nullptr) {
    c.copy(f.out.get(), f.in.get(), f.bytes);
  } else {
    c.plugin->api.update(c.instance, time, f.input(), f.output());
  }
}

// "median q1 q3" of the ratios.
std::string Quartiles(std::vector<double> ratio) {
  std::sort(ratio.begin(), ratio.end());
  const auto at = [&](double q) {
    return ratio[static_cast<size_t>(q * static_cast<double>(ratio.size() - 1) + 0.5)];
  };
  char text[64];
  std::snprintf(text, sizeof text, "%.3f %.3f %.3f", at(0.5), at(0.25), at(0.75));
  return text;
}

// vexelchroma and the copies (memcpy first) in turns a few milliseconds
// apart, the order turning every time: the machine's load then touches them
// alike, which the repetitions of the benchmarks, seconds apart, do not
// ensure for frames that live in L3. Adds its two context entries.
void QuickTurns(const std::vector<const Case*>& copies, const Case& ours, size_t turns) {
  using Clock = std::chrono::steady_clock;
  const int frames = std::max(1, static_cast<int>((8u << 20) / ours.frames->bytes));
  std::vector<const Case*> cases(copies);
  cases.push_back(&ours);
  const size_t n = cases.size();
  std::vector<double> toLimit(turns), toMemcpy(turns);
  for (size_t t = 0; t < turns; ++t) {
    std::vector<double> seconds(n);
    for (size_t k = 0; k < n; ++k) {
      const size_t which = (t + k) % n;
      const Clock::time_point start = Clock::now();
      for (int f = 0; f < frames; ++f) RunOnce(*cases[which], 0.04 * f);
      seconds[which] = std::chrono::duration<double>(Clock::now() - start).count();
    }
    toLimit[t] = *std::min_element(seconds.begin(), seconds.end() - 1) / seconds.back();
    toMemcpy[t] = seconds[0] / seconds.back();
  }
  const FrameSize size = ours.frames->size;
  const std::string where = std::to_string(size.width) + "x" + std::to_string(size.height);
  benchmark::AddCustomContext("limit_vexelchroma_" + where, Quartiles(toLimit));
  benchmark::AddCustomContext("memcpy_vexelchroma_" + where, Quartiles(toMemcpy));
}

void Memcpy(uint8_t* dst, const uint8_t* src, size_t bytes) { std::memcpy(dst, src, bytes); }

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  const char* ours = nullptr;
  const char* peer = nullptr;
  int pairs = 201;
  bool ok = argc % 2 == 1;
  for (int i = 1; ok && i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--plugin") {
      ours = argv[i + 1];
    } else if (flag == "--peer") {
      peer = argv[i + 1];
    } else if (flag == "--pairs") {
      pairs = std::atoi(argv[i + 1]);
      ok = pairs > 0;
    } else {
      ok = false;
    }
  }
  if (!ok || ours == nullptr || peer == nullptr) {
    std::fprintf(stderr,
                 "usage: %s --plugin vexelchroma.so --peer G.so [--pairs N] [benchmark flags]\n",
                 argv[0]);
    return 2;
  }
  Plugin plugins[2];
  if (!Load(ours, "vexelchroma", &plugins[0]) || !Load(peer, "G", &plugins[1])) return 1;

  const vector_copy::Copy vectorCopy = vector_copy::Widest(ThisProcessorFeatures());
  std::vector<std::unique_ptr<Frames>> frames;
  std::vector<Case> cases;
  for (const FrameSize size : kSizes) {
    frames.push_back(std::make_unique<Frames>(size));
    const size_t first = cases.size();
    cases.push_back({"memcpy", Memcpy, nullptr, nullptr, frames.back().get()});
    if (vectorCopy != nullptr) {
      cases.push_back({"copy", vectorCopy, nullptr, nullptr, frames.back().get()});
    }
    const size_t copies = cases.size() - first;
    for (const Plugin& p : plugins) {
      f0r_instance_t instance = p.api.construct(size.width, size.height);
      if (instance == nullptr) {
        std::fprintf(stderr, "%s refused %ux%u\n", p.name.c_str(), size.width, size.height);
        return 1;
      }
      cases.push_back({p.name, nullptr, &p, instance, frames.back().get()});
    }
    const Case& vexelchroma = cases[first + copies];
    if (!KeepsRed(vexelchroma)) return 1;
    std::vector<const Case*> copyCases;
    for (size_t k = first; k < first + copies; ++k) copyCases.push_back(&cases[k]);
    QuickTurns(copyCases, vexelchroma, static_cast<size_t>(pairs));
  }
  for (const Case& c : cases) {
    const std::string name = "frei0r/" + c.method + "/" + std::to_string(c.frames->size.width) +
                             "x" + std::to_string(c.frames->size.height);
    benchmark::RegisterBenchmark(name.c_str(), [&c](benchmark::State& state) { Run(state, c); });
  }
  benchmark::AddCustomContext("methods",
                              vectorCopy != nullptr ? "memcpy copy vexelchroma G" : "memcpy vexelchroma G");
  benchmark::AddCustomContext("copy", vector_copy::Describe(vectorCopy));
  benchmark::AddCustomContext("plugin", ours);
  benchmark::AddCustomContext("peer", peer);
  benchmark::AddCustomContext("form", ChosenForm());
  benchmark::AddCustomContext("pairs", std::to_string(pairs));
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();

  for (const Case& c : cases) {
    if (c.plugin != nullptr) c.plugin->api.destruct(c.instance);
  }
  for (Plugin& p : plugins) {
    p.api.deinit();
    Frei0rUnload(&p.api);
  }
  return 0;
}
