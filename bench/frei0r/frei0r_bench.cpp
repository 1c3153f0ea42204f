// f0r_update of vexelchroma.so against frei0r-plugins' own per-channel filter
// G (same memory traffic: it writes its green byte into all three colour
// bytes), both loaded with dlopen as a frei0r host loads them, and memcpy and
// a plain vector copy of the same bytes (the faster of the two is the
// machine's limit), in quick turns (turns.h).
//
//   vx_bench_frei0r --plugin PATH --peer PATH [--smoke] [--turns N] [--placements N]
//                   [--sizes WxH,...]
//
// Prints "#" context lines, then turns.h's CSV (group "frei0r"; packed RGBA
// frames, each on pages of its own: hosts align frames to at least 16 bytes).

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/common/harness.h"
#include "imaging/form_choice.h"
#include "imaging/form_table.h"
#include "tests/support/frei0r_loader.h"

namespace {

using bench::FramePair;
using bench::FrameSize;

struct Plugin {
  std::string name;
  Frei0rPlugin api{};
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

const uint32_t* Input(FramePair& f) { return reinterpret_cast<const uint32_t*>(f.source()); }
uint32_t* Output(FramePair& f) { return reinterpret_cast<uint32_t*>(f.destination()); }

// vexelchroma must write what it promises (red and alpha kept by default),
// or its speed means nothing.
bool KeepsRed(const Plugin& plugin, f0r_instance_t instance, FramePair& f) {
  plugin.api.update(instance, 0.0, Input(f), Output(f));
  for (size_t i = 0; i < f.bytes(); i += 4) {
    const uint8_t* in = f.source() + i;
    const uint8_t* out = f.destination() + i;
    if (out[0] != in[0] || out[1] != 0 || out[2] != 0 || out[3] != in[3]) {
      std::fprintf(stderr,
                   "%s at %dx%d: pixel %zu: expected %02x 00 00 %02x (red and alpha), got %02x "
                   "%02x %02x %02x\n",
                   plugin.name.c_str(), f.width(), f.height(), i / 4, in[0], in[3], out[0], out[1],
                   out[2], out[3]);
      return false;
    }
  }
  return true;
}

// The form vexelchroma's f0r_init picks here: the same choice from the same
// code, linked into this program, named as the form table names it.
const char* ChosenForm() {
  const AndConstC4Entry form = BestAndConstC4Form();
  for (const FormEntry& entry : kForms) {
    if (entry.c4 == form) return entry.name;
  }
  return "unknown";
}

}  // namespace

int main(int argc, char** argv) {
  bench::Options defaults;
  defaults.turns = 201;
  const std::optional<bench::Options> options =
      bench::ParseOptions(argc, argv, defaults, {"--plugin", "--peer"});
  if (!options) return 2;
  const std::string& ours = options->values.at("--plugin");
  const std::string& peer = options->values.at("--peer");
  Plugin plugins[2];
  if (!Load(ours.c_str(), "vexelchroma", &plugins[0]) || !Load(peer.c_str(), "G", &plugins[1])) {
    return 1;
  }

  std::string names;
  for (const bench::Copy& c : bench::Copies()) names += std::string(c.name) + " ";
  std::printf("# methods: %svexelchroma G\n", names.c_str());
  bench::PrintContext(*options);
  std::printf("# plugin: %s\n", ours.c_str());
  std::printf("# peer: %s\n", peer.c_str());
  std::printf("# form: %s\n", ChosenForm());
  turns::Header();
  bool good = true;
  for (const FrameSize size : options->sizes) {
    bench::Placements frames = bench::MakePlacements(size, 4, 0, options->placements);
    std::vector<bench::Timed> timed;
    std::vector<f0r_instance_t> instances;
    for (const Plugin& p : plugins) {
      f0r_instance_t instance = p.api.construct(static_cast<unsigned int>(size.width),
                                                static_cast<unsigned int>(size.height));
      if (instance == nullptr) {
        std::fprintf(stderr, "%s refused %s\n", p.name.c_str(), bench::SizeName(size).c_str());
        return 1;
      }
      instances.push_back(instance);
      timed.push_back({p.name, [&p, instance](FramePair& f) {
                         p.api.update(instance, 0.0, Input(f), Output(f));
                       }});
    }
    good = good && KeepsRed(plugins[0], instances[0], *frames[0]);
    if (good) bench::MeasureCase("frei0r", size, 0, "distinct", frames, timed, options->turns);
    for (size_t i = 0; i < instances.size(); ++i) plugins[i].api.destruct(instances[i]);
  }
  for (Plugin& p : plugins) {
    p.api.deinit();
    Frei0rUnload(&p.api);
  }
  return good ? 0 : 1;
}
