/* The frei0r plug-in driven as MLT's frei0r module drives a filter whose
 * `threads` property asks for n slices: n lowered until it divides the
 * height, one instance made at width x height/n, and f0r_update called on
 * that one instance from n threads at once, each given the input and output
 * of its own band of height/n rows (row index x height/n onwards; MLT's
 * frames are packed, so a band starts index x height/n x width pixels in).
 * The whole frame must come out as one call would make it, for n up to 16
 * and widths that are not multiples of 16; both frames end at a no-access
 * page, so a band that runs past its rows faults in the last one, and the
 * output starts filled with a byte the filter never writes there, so a band
 * left out shows.
 *   frei0r_slices_test PATH_TO_PLUGIN */
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "tests/support/c_checks.h"
#include "tests/support/frei0r_loader.h"
#include "tests/support/guarded_region.h"
#include "tests/support/random_bytes.h"

static Frei0rPlugin plugin;

/* MLT's slice count for a frame `height` rows high when n are asked for. */
static unsigned int SliceCount(unsigned int asked, unsigned int height) {
  unsigned int n = asked;
  while (n > 1 && height % n != 0) --n;
  return n;
}

/* Holds the band threads until all are started, then lets them go at once,
 * as MLT's slice threads take their jobs together. */
typedef struct {
  pthread_mutex_t lock;
  pthread_cond_t changed;
  int go;
} Start;

typedef struct {
  f0r_instance_t instance;
  const uint32_t* in;
  uint32_t* out;
  Start* start;
} Band;

static void* RunBand(void* arg) {
  Band* band = arg;
  pthread_mutex_lock(&band->start->lock);
  while (!band->start->go) pthread_cond_wait(&band->start->changed, &band->start->lock);
  pthread_mutex_unlock(&band->start->lock);
  plugin.update(band->instance, 0.04, band->in, band->out);
  return NULL;
}

enum { kMaxSlices = 16 };

/* Runs one frame in `asked` slices and checks every pixel. */
static void CheckSlices(unsigned int width, unsigned int height, unsigned int asked, int channel,
                        const uint8_t* src, uint8_t* dst) {
  const unsigned int n = SliceCount(asked, height), rows = height / n;
  const size_t pixels = (size_t)width * height;
  memset(dst, 0xAA, pixels * 4);
  f0r_instance_t instance = plugin.construct(width, rows);
  EXPECT(instance != NULL, "construct(%u, %u): expected an instance, got null", width, rows);
  if (instance == NULL) return;
  double value = channel * 0.5;
  plugin.set_param_value(instance, &value, 0);

  Start start = {PTHREAD_MUTEX_INITIALIZER, PTHREAD_COND_INITIALIZER, 0};
  Band bands[kMaxSlices];
  pthread_t threads[kMaxSlices];
  unsigned int started = 0;
  for (unsigned int i = 0; i < n; ++i) {
    const size_t offset = (size_t)i * rows * width;
    bands[i] = (Band){instance, (const uint32_t*)(const void*)src + offset,
                      (uint32_t*)(void*)dst + offset, &start};
    if (pthread_create(&threads[i], NULL, RunBand, &bands[i]) != 0) break;
    ++started;
  }
  EXPECT(started == n, "%ux%u, %u slices: could start only %u threads", width, height, n, started);
  pthread_mutex_lock(&start.lock);
  start.go = 1;
  pthread_cond_broadcast(&start.changed);
  pthread_mutex_unlock(&start.lock);
  for (unsigned int i = 0; i < started; ++i) pthread_join(threads[i], NULL);
  plugin.destruct(instance);

  for (size_t p = 0; p < pixels; ++p) {
    for (int k = 0; k < 4; ++k) {
      const uint8_t want = (k == channel || k == 3) ? src[4 * p + (size_t)k] : 0;
      if (dst[4 * p + (size_t)k] != want) {
        EXPECT(0,
               "%ux%u, threads=%u (%u slices of %u rows), channel %d: expected byte %d of pixel "
               "%zu (row %zu, band %zu) %02x, got %02x",
               width, height, asked, n, rows, channel, k, p, p / width, p / width / rows, want,
               dst[4 * p + (size_t)k]);
        return;
      }
    }
  }
}

int main(int argc, char** argv) {
  const int loaded = Frei0rLoadArgument(argc, argv, 2, "PATH_TO_PLUGIN", &plugin);
  if (loaded != 0) return loaded;
  EXPECT(plugin.init() == 1, "f0r_init: expected 1");
  /* Heights with many divisors (720, 240), few (16: powers of two only) and
   * none (181, a prime, so every n falls back to one slice), and rows of
   * one pixel. */
  static const unsigned int kWidths[] = {1, 17, 330, 1001};
  static const unsigned int kHeights[] = {1, 16, 181, 240, 720};
  unsigned int runs = 0;
  for (size_t w = 0; w < sizeof kWidths / sizeof kWidths[0]; ++w) {
    for (size_t h = 0; h < sizeof kHeights / sizeof kHeights[0]; ++h) {
      const unsigned int width = kWidths[w], height = kHeights[h];
      const size_t bytes = (size_t)width * height * 4;
      VxGuardedRegion* in = VxGuardedNew(bytes);
      VxGuardedRegion* out = VxGuardedNew(bytes);
      if (in == NULL || out == NULL || !VxGuardedIsGuarded(in) || !VxGuardedIsGuarded(out)) {
        EXPECT(0, "%ux%u: could not map guarded frames", width, height);
      } else {
        uint8_t* src = VxGuardedEnd(in) - bytes;
        uint8_t* dst = VxGuardedEnd(out) - bytes;
        VxFillRandom(src, bytes, width * 7919u + height);
        for (unsigned int asked = 1; asked <= kMaxSlices; ++asked) {
          CheckSlices(width, height, asked, (int)((asked + w + h) % 3), src, dst);
          ++runs;
        }
      }
      if (in != NULL) VxGuardedFree(in);
      if (out != NULL) VxGuardedFree(out);
    }
  }
  plugin.deinit();
  Frei0rUnload(&plugin);
  if (ChecksStatus() != 0) return 1;
  printf("frei0r slices test: %u frames in MLT's slices, each as one call makes it\n", runs);
  return 0;
}
