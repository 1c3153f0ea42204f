// f0r_update of vexelchroma.so against frei0r-plugins' own per-channel filter
// G (same memory traffic: it writes its green byte into all three colour
// bytes), both loaded with dlopen as a frei0r host loads them, and memcpy and
// a plain vector copy of the same bytes (the faster of the two is the
// machine's limit), in quick turns (turns.h).
//
//   vx_bench_frei0r --plugin PATH --peer PATH [--turns N] [--placements N]
//
// Prints "#" context lines, then turns.h's CSV (group "frei0r"; packed RGBA
// frames, 64-byte aligned).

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
#include "imaging/form_choice.h"
#include "imaging/form_table.h"
#include "imaging/x86/streaming.h"
#include "tests/support/frames.h"
#include "tests/support/frei0r_loader.h"
#include "tests/support/random_bytes.h"

namespace {

struct FrameSize {
  unsigned int width;
  unsigned int height;
};
constexpr FrameSize kSizes[] = {{320, 240}, {640, 480}, {1920, 1080}, {3840, 2160}};

// Input and output frames of one size, packed as frei0r hands them over,
// each on pages of its own (hosts align frames to at least 16 bytes); both
// are written before timing, so that their pages are in.
struct Frames {
  explicit Frames(FrameSize s)
      : size(s),
        bytes(size_t{s.width} * s.height * 4),
        in(Packed(s)),
        out(Packed(s)),
        input_(reinterpret_cast<const uint32_t*>(in.data())),
        output_(reinterpret_cast<uint32_t*>(out.data())) {
    if (in.data() == nullptr || out.data() == nullptr) {
      std::fprintf(stderr, "no pages for two %ux%u frames\n", s.width, s.height);
      std::exit(1);
    }
    VxFillRandom(in.data(), bytes, 1);
  }
  const uint32_t* input() const { return input_; }
  uint32_t* output() const { return output_; }
  FrameSize size;
  size_t bytes;
  Frame in, out;

 private:
  static Frame Packed(FrameSize s) {
    const auto width = static_cast<int32_t>(s.width);
    return Frame::AtPageOffset(width, static_cast<int32_t>(s.height), 4, width * 4, 0, 0);
  }
  const uint32_t* input_;
  uint32_t* output_;
};

struct Plugin {
  std::string name;
  Frei0rPlugin api{};
};

struct Case {
  std::string method;                // "memcpy", "copy" or a plug-in's name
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
    const uint8_t* in = f.in.data() + i;
    const uint8_t* out = f.out.data() + i;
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
  const AndConstC4Entry form = BestAndConstC4Form();
  for (const FormEntry& entry : kForms) {
    if (entry.c4 != form) continue;
    std::string name = entry.name;
    if (entry.storesBySize) {
      name += " (non-temporal stores above " + std::to_string(StreamingThreshold()) + " bytes)";
    }
    return name;
  }
  return "unknown";
}

void RunOnce(const Case& c, double time) {
  const Frames& f = *c.frames;
  if (c.plugin == nullptr) {
    c.copy(reinterpret_cast<uint8_t*>(f.output()), reinterpret_cast<const uint8_t*>(f.input()),
           f.bytes);
  } else {
    c.plugin->api.update(c.instance, time, f.input(), f.output());
  }
}

void Memcpy(uint8_t* dst, const uint8_t* src, size_t bytes) { std::memcpy(dst, src, bytes); }

}  // namespace

int main(int argc, char** argv) {
  const char* ours = nullptr;
  const char* peer = nullptr;
  int turnCount = 201;
  int placementCount = 4;
  bool ok = argc % 2 == 1;
  for (int i = 1; ok && i + 1 < argc; i += 2) {
    const std::string flag = argv[i];
    if (flag == "--plugin") {
      ours = argv[i + 1];
    } else if (flag == "--peer") {
      peer = argv[i + 1];
    } else if (flag == "--turns") {
      turnCount = std::atoi(argv[i + 1]);
      ok = turnCount > 0;
    } else if (flag == "--placements") {
      placementCount = std::atoi(argv[i + 1]);
      ok = placementCount > 0;
    } else {
      ok = false;
    }
  }
  if (!ok || ours == nullptr || peer == nullptr) {
    std::fprintf(stderr,
                 "usage: %s --plugin vexelchroma.so --peer G.so [--turns N] [--placements N]\n",
                 argv[0]);
    return 2;
  }
  Plugin plugins[2];
  if (!Load(ours, "vexelchroma", &plugins[0]) || !Load(peer, "G", &plugins[1])) return 1;

  const vector_copy::Copy vectorCopy = vector_copy::Widest(ThisProcessorFeatures());
  std::printf("# methods: %s\n",
              vectorCopy != nullptr ? "memcpy copy vexelchroma G" : "memcpy vexelchroma G");
  std::printf("# copy: %s\n", vector_copy::Describe(vectorCopy));
  std::printf("# plugin: %s\n", ours);
  std::printf("# peer: %s\n", peer);
  std::printf("# form: %s\n", ChosenForm().c_str());
  std::printf("# placements: %d\n", placementCount);
  turns::Header();
  bool good = true;
  for (const FrameSize size : kSizes) {
    std::vector<std::unique_ptr<Frames>> frames;
    for (int i = 0; i < placementCount; ++i) frames.push_back(std::make_unique<Frames>(size));
    std::vector<Case> cases{{"memcpy", Memcpy}};
    if (vectorCopy != nullptr) cases.push_back({"copy", vectorCopy});
    for (const Plugin& p : plugins) {
      f0r_instance_t instance = p.api.construct(size.width, size.height);
      if (instance == nullptr) {
        std::fprintf(stderr, "%s refused %ux%u\n", p.name.c_str(), size.width, size.height);
        return 1;
      }
      cases.push_back({p.name, nullptr, &p, instance});
    }
    Case& vexelchroma = cases[cases.size() - 2];
    vexelchroma.frames = frames[0].get();
    good = good && KeepsRed(vexelchroma);
    std::vector<turns::Method> timed;
    for (Case& c : cases) {
      timed.push_back({c.method, [&c, &frames](size_t p) {
                         c.frames = frames[p].get();
                         RunOnce(c, 0.04 * static_cast<double>(p));
                       }});
    }
    if (good) {
      const turns::Case where{"frei0r",
                              std::to_string(size.width) + "x" + std::to_string(size.height),
                              "aligned",
                              "distinct",
                              static_cast<double>(frames[0]->bytes),
                              frames.size()};
      turns::Measure(timed, where, static_cast<size_t>(turnCount));
    }
    for (const Case& c : cases) {
      if (c.plugin != nullptr) c.plugin->api.destruct(c.instance);
    }
  }
  for (Plugin& p : plugins) {
    p.api.deinit();
    Frei0rUnload(&p.api);
  }
  return good ? 0 : 1;
}
