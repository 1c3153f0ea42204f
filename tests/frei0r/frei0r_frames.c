/* Writes what the frei0r plug-in makes of a fixed set of frames, so that two
 * builds of it (vexelchroma.so and vexelchroma.dll) can be compared byte for
 * byte: every output frame, one after the other, into FRAMES, and one line a
 * frame on standard output: its offset in FRAMES, size, parameter value and
 * whether it ran in place.
 *   frei0r_frames PATH_TO_PLUGIN FRAMES */
#include <stdio.h>
#include <string.h>

#include "tests/support/frei0r_loader.h"
#include "tests/support/guarded_region.h"
#include "tests/support/random_bytes.h"

/* Sizes that start and end mid-vector, and a 4K frame, which the vector
 * forms write with non-temporal stores. */
static const struct {
  unsigned int width, height;
} kSizes[] = {{1, 1}, {3, 1}, {17, 5}, {63, 2}, {64, 3}, {336, 181}, {1001, 7}, {3840, 2160}};
/* The three channels and values between and beyond them. */
static const double kValues[] = {0.0, 0.5, 1.0, 0.25, 0.75, -1.0, 2.0};

int main(int argc, char** argv) {
  Frei0rPlugin plugin;
  const int loaded = Frei0rLoadArgument(argc, argv, 3, "PATH_TO_PLUGIN FRAMES", &plugin);
  if (loaded != 0) return loaded;
  FILE* frames = fopen(argv[2], "wb");
  if (frames == NULL) {
    fprintf(stderr, "FAIL: cannot write %s\n", argv[2]);
    return 1;
  }
  int status = plugin.init() == 1 ? 0 : 1;
  long long offset = 0;
  for (size_t s = 0; status == 0 && s < sizeof kSizes / sizeof kSizes[0]; ++s) {
    const unsigned int w = kSizes[s].width, h = kSizes[s].height;
    const size_t bytes = (size_t)w * h * 4;
    VxGuardedRegion* in = VxGuardedNew(bytes);
    VxGuardedRegion* out = VxGuardedNew(bytes);
    f0r_instance_t instance = plugin.construct(w, h);
    if (in == NULL || out == NULL || instance == NULL) {
      fprintf(stderr, "FAIL: %ux%u: no frames or no instance\n", w, h);
      status = 1;
    }
    /* The 4K frame once: its output alone is 33 MB. */
    const size_t values = w * h > 1000000 ? 1 : sizeof kValues / sizeof kValues[0];
    for (size_t v = 0; status == 0 && v < values; ++v) {
      for (int inPlace = 0; status == 0 && inPlace < 2; ++inPlace) {
        uint8_t* src = VxGuardedEnd(in) - bytes;
        uint8_t* dst = inPlace ? src : VxGuardedEnd(out) - bytes;
        VxFillRandom(src, bytes, (uint64_t)w * 977u + h * 31u + v);
        double value = kValues[v];
        plugin.set_param_value(instance, &value, 0);
        plugin.update(instance, 0.0, (const uint32_t*)(const void*)src, (uint32_t*)(void*)dst);
        if (fwrite(dst, 1, bytes, frames) != bytes) {
          fprintf(stderr, "FAIL: writing %s\n", argv[2]);
          status = 1;
        }
        printf("%lld %ux%u value %g%s\n", offset, w, h, value, inPlace ? " in place" : "");
        offset += (long long)bytes;
      }
    }
    if (instance != NULL) plugin.destruct(instance);
    if (in != NULL) VxGuardedFree(in);
    if (out != NULL) VxGuardedFree(out);
  }
  plugin.deinit();
  Frei0rUnload(&plugin);
  if (fclose(frames) != 0) status = 1;
  return status;
}
