/* The frei0r plug-in driven the way a frei0r host drives it: vexelchroma.so
 * loaded with dlopen, or vexelchroma.dll with LoadLibrary, then f0r_init, the
 * info calls, instances, parameters and frames, and instances on several
 * threads at once.
 *   frei0r_dlopen_test PATH_TO_PLUGIN */
#include <float.h>
#include <limits.h>
#include <math.h>
#include <pthread.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include "tests/support/c_checks.h"
#include "tests/support/frei0r_loader.h"
#include "tests/support/guarded_region.h"
#include "tests/support/random_bytes.h"
#include "version/vx_version.h"

static Frei0rPlugin plugin;

static int SameText(const char* got, const char* want) {
  return got != NULL && strcmp(got, want) == 0;
}
static const char* Shown(const char* text) { return text != NULL ? text : "(null)"; }
static int OneLine(const char* text) {
  return text != NULL && text[0] != '\0' && strchr(text, '\n') == NULL;
}

/* Channel 0 red, 1 green, 2 blue, as the parameter values 0, 0.5 and 1. */
static double ValueOf(int channel) { return channel * 0.5; }

/* Index of the first pixel of `out` that is not `in` with the chosen colour
 * and alpha kept and the other two colour bytes zero (RGBA byte order), or
 * -1 when all are. */
static long FirstWrongPixel(const uint8_t* in, const uint8_t* out, size_t pixels, int channel) {
  for (size_t i = 0; i < pixels; ++i) {
    for (int k = 0; k < 4; ++k) {
      const uint8_t want = (k == channel || k == 3) ? in[4 * i + (size_t)k] : 0;
      if (out[4 * i + (size_t)k] != want) return (long)i;
    }
  }
  return -1;
}

static void TestPluginInfo(void) {
  f0r_plugin_info_t info;
  memset(&info, 0, sizeof info);
  plugin.get_plugin_info(&info);
  EXPECT(SameText(info.name, "Vexelchroma"), "name: expected \"Vexelchroma\", got \"%s\"",
         Shown(info.name));
  EXPECT(SameText(info.author, "the Vexelchroma authors"),
         "author: expected \"the Vexelchroma authors\", got \"%s\"", Shown(info.author));
  EXPECT(info.plugin_type == F0R_PLUGIN_TYPE_FILTER, "plugin_type: expected filter (%d), got %d",
         F0R_PLUGIN_TYPE_FILTER, info.plugin_type);
  EXPECT(info.color_model == F0R_COLOR_MODEL_RGBA8888,
         "color_model: expected RGBA8888 (%d), got %d", F0R_COLOR_MODEL_RGBA8888, info.color_model);
  EXPECT(info.frei0r_version == 1, "frei0r_version: expected 1, got %d", info.frei0r_version);
  EXPECT(info.major_version == VX_VERSION_MAJOR && info.minor_version == VX_VERSION_MINOR,
         "version: expected %d.%d, got %d.%d", VX_VERSION_MAJOR, VX_VERSION_MINOR,
         info.major_version, info.minor_version);
  EXPECT(info.num_params == 1, "num_params: expected 1, got %d", info.num_params);
  EXPECT(OneLine(info.explanation), "explanation: expected one line of text, got \"%s\"",
         Shown(info.explanation));
}

static void TestParamInfo(void) {
  f0r_param_info_t info;
  memset(&info, 0, sizeof info);
  plugin.get_param_info(&info, 0);
  EXPECT(SameText(info.name, "channel"), "parameter 0: expected name \"channel\", got \"%s\"",
         Shown(info.name));
  EXPECT(info.type == F0R_PARAM_DOUBLE, "parameter 0: expected type double (%d), got %d",
         F0R_PARAM_DOUBLE, info.type);
  EXPECT(OneLine(info.explanation), "parameter 0: expected a one-line explanation, got \"%s\"",
         Shown(info.explanation));

  /* No parameter 1 or -1: the record stays as the host left it. */
  static const int kBadIndexes[] = {1, -1, INT_MAX};
  for (size_t i = 0; i < sizeof kBadIndexes / sizeof kBadIndexes[0]; ++i) {
    f0r_param_info_t untouched = {"host's", 99, "host's"};
    plugin.get_param_info(&untouched, kBadIndexes[i]);
    EXPECT(SameText(untouched.name, "host's") && untouched.type == 99,
           "parameter %d: expected the record untouched, got name \"%s\", type %d", kBadIndexes[i],
           Shown(untouched.name), untouched.type);
  }
}

/* Runs one small frame through `instance` and checks it keeps `channel`. */
static void ExpectFrameKeeps(f0r_instance_t instance, int channel, const char* what) {
  enum { kWidth = 8, kHeight = 4, kPixels = kWidth * kHeight };
  _Alignas(16) uint8_t in[kPixels * 4];
  _Alignas(16) uint8_t out[kPixels * 4];
  VxFillRandom(in, sizeof in, 7);
  memset(out, 0xAA, sizeof out);
  plugin.update(instance, 0.0, (const uint32_t*)(const void*)in, (uint32_t*)(void*)out);
  const long wrong = FirstWrongPixel(in, out, kPixels, channel);
  EXPECT(wrong < 0, "%s: expected the frame to keep channel %d, pixel %ld is wrong", what, channel,
         wrong);
}

static void TestDefaultIsRed(void) {
  f0r_instance_t instance = plugin.construct(8, 4);
  EXPECT(instance != NULL, "construct(8, 4): expected an instance, got null");
  if (instance == NULL) return;
  double value = -7.0;
  plugin.get_param_value(instance, &value, 0);
  EXPECT(value == 0.0, "new instance: expected channel 0 (red), got %g", value);
  ExpectFrameKeeps(instance, 0, "new instance");
  plugin.destruct(instance);
}

static void TestChannelValues(void) {
  /* What a value set through the parameter reads back as, and so keeps.
   * Halfway values go to the higher channel. */
  static const struct {
    double value;
    int channel;
  } kCases[] = {
      {0.0, 0},
      {0.5, 1},
      {1.0, 2},
      {-0.0, 0},
      {-1.0, 0},
      {0.1, 0},
      {0.24999999999999997, 0},
      {0.25, 1},
      {0.3, 1},
      {0.74, 1},
      {0.74999999999999989, 1},
      {0.75, 2},
      {0.76, 2},
      {2.0, 2},
      {DBL_TRUE_MIN, 0},
      {DBL_MAX, 2},
      {-DBL_MAX, 0},
      {INFINITY, 2},
      {-INFINITY, 0},
      {NAN, 0},
      {-NAN, 0},
  };
  f0r_instance_t instance = plugin.construct(8, 4);
  EXPECT(instance != NULL, "construct(8, 4): expected an instance, got null");
  if (instance == NULL) return;
  for (size_t i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
    /* Start from another channel, so that a setter that does nothing shows. */
    double other = ValueOf((kCases[i].channel + 1) % 3);
    plugin.set_param_value(instance, &other, 0);
    double value = kCases[i].value;
    plugin.set_param_value(instance, &value, 0);
    double got = -7.0;
    plugin.get_param_value(instance, &got, 0);
    EXPECT(got == ValueOf(kCases[i].channel), "set %.17g: expected to read back %g, got %.17g",
           kCases[i].value, ValueOf(kCases[i].channel), got);
    char what[64];
    snprintf(what, sizeof what, "after set %.17g", kCases[i].value);
    ExpectFrameKeeps(instance, kCases[i].channel, what);
    plugin.get_param_value(instance, &got, 0);
    EXPECT(got == ValueOf(kCases[i].channel), "%s: expected f0r_update to leave %g, got %.17g",
           what, ValueOf(kCases[i].channel), got);
  }

  /* Parameter indexes other than 0 change and report nothing. */
  double blue = 1.0;
  plugin.set_param_value(instance, &blue, 0);
  double red = 0.0;
  plugin.set_param_value(instance, &red, 1);
  plugin.set_param_value(instance, &red, -1);
  double got = -7.0;
  plugin.get_param_value(instance, &got, 1);
  EXPECT(got == -7.0, "get parameter 1: expected the host's value left alone, got %g", got);
  plugin.get_param_value(instance, &got, 0);
  EXPECT(got == 1.0, "set parameter 1 and -1: expected channel 1 (blue) kept, got %g", got);
  plugin.destruct(instance);
}

static void TestSizes(void) {
  /* 536870911 pixels (2^31 - 1 bytes, rounded down to whole pixels) is the
   * largest frame; 65536 x 65536 and 2^30 x 1 wrap to 0 in 32-bit pixel and
   * byte counts. */
  static const struct {
    unsigned int width, height;
    int accepted;
  } kCases[] = {
      {0, 0, 0},          {0, 8, 0},           {8, 0, 0},
      {0, UINT_MAX, 0},   {UINT_MAX, 0, 0},    {UINT_MAX, UINT_MAX, 0},
      {65536, 65536, 0},  {0x40000000u, 1, 0}, {1, 0x40000000u, 0},
      {536870912u, 1, 0}, {1, 536870912u, 0},  {23171, 23171, 0},
      {1, 1, 1},          {7, 3, 1},           {3840, 2160, 1},
      {23170, 23170, 1},  {536870911u, 1, 1},  {1, 536870911u, 1},
  };
  for (size_t i = 0; i < sizeof kCases / sizeof kCases[0]; ++i) {
    f0r_instance_t instance = plugin.construct(kCases[i].width, kCases[i].height);
    EXPECT((instance != NULL) == kCases[i].accepted, "construct(%u, %u): expected %s, got %s",
           kCases[i].width, kCases[i].height, kCases[i].accepted ? "an instance" : "null",
           instance != NULL ? "an instance" : "null");
    if (instance != NULL) plugin.destruct(instance);
  }
}

/* Runs a w x h frame through every channel, apart and in place. Both frames
 * end at a no-access page, so a read or write past the last pixel faults;
 * the bytes before the output frame must keep their value. */
static void CheckGuardedFrame(unsigned int w, unsigned int h) {
  const size_t pixels = (size_t)w * h, bytes = pixels * 4;
  VxGuardedRegion* in = VxGuardedNew(bytes);
  VxGuardedRegion* out = VxGuardedNew(bytes);
  if (in == NULL || out == NULL || !VxGuardedIsGuarded(in) || !VxGuardedIsGuarded(out)) {
    EXPECT(0, "%ux%u: could not map guarded frames", w, h);
  } else {
    uint8_t* src = VxGuardedEnd(in) - bytes;
    uint8_t* dst = VxGuardedEnd(out) - bytes;
    uint8_t* outBegin = VxGuardedBegin(out);
    VxFillRandom(src, bytes, w * 31u + h);
    f0r_instance_t instance = plugin.construct(w, h);
    EXPECT(instance != NULL, "construct(%u, %u): expected an instance, got null", w, h);
    for (int channel = 0; instance != NULL && channel < 3; ++channel) {
      double value = ValueOf(channel);
      plugin.set_param_value(instance, &value, 0);
      memset(outBegin, 0xAA, (size_t)(VxGuardedEnd(out) - outBegin));
      plugin.update(instance, 1.0, (const uint32_t*)(const void*)src, (uint32_t*)(void*)dst);
      const long wrong = FirstWrongPixel(src, dst, pixels, channel);
      EXPECT(wrong < 0, "%ux%u, channel %d: expected every pixel kept so, pixel %ld is wrong", w, h,
             channel, wrong);
      for (const uint8_t* p = outBegin; p < dst; ++p) {
        if (*p != 0xAA) {
          EXPECT(0, "%ux%u, channel %d: expected the byte %td before the frame untouched, got %02x",
                 w, h, channel, dst - p, *p);
          break;
        }
      }
      /* In place: the output frame is the input frame. */
      memcpy(dst, src, bytes);
      plugin.update(instance, 2.0, (const uint32_t*)(const void*)dst, (uint32_t*)(void*)dst);
      const long wrongInPlace = FirstWrongPixel(src, dst, pixels, channel);
      EXPECT(wrongInPlace < 0, "%ux%u, channel %d, in place: pixel %ld is wrong", w, h, channel,
             wrongInPlace);
    }
    if (instance != NULL) plugin.destruct(instance);
  }
  if (in != NULL) VxGuardedFree(in);
  if (out != NULL) VxGuardedFree(out);
}

static void TestFrames(void) {
  /* Every width up to two AVX2 vectors of pixels and beyond (one and two
   * rows), then widths and pixel counts that are and are not multiples of the
   * vector widths; 4K and 3839 x 2161 frames (33 MB) are above half the
   * last-level cache of most processors, so the vector forms write them with
   * non-temporal stores. */
  for (unsigned int w = 1; w <= 64; ++w) {
    CheckGuardedFrame(w, 1);
    CheckGuardedFrame(w, 2);
  }
  static const struct {
    unsigned int width, height;
  } kSizes[] = {{5, 3},     {7, 3},     {8, 8},       {17, 5},
                {336, 181}, {640, 480}, {3840, 2160}, {3839, 2161}};
  for (size_t s = 0; s < sizeof kSizes / sizeof kSizes[0]; ++s) {
    CheckGuardedFrame(kSizes[s].width, kSizes[s].height);
  }
}

static void TestInstancesIndependent(void) {
  f0r_instance_t a = plugin.construct(8, 4);
  f0r_instance_t b = plugin.construct(8, 4);
  EXPECT(a != NULL && b != NULL && a != b, "expected two distinct instances");
  if (a == NULL || b == NULL) return;
  double green = 0.5, blue = 1.0;
  plugin.set_param_value(a, &green, 0);
  plugin.set_param_value(b, &blue, 0);
  double gotA = -7.0, gotB = -7.0;
  plugin.get_param_value(a, &gotA, 0);
  plugin.get_param_value(b, &gotB, 0);
  EXPECT(gotA == 0.5 && gotB == 1.0, "expected 0.5 and 1 in two instances, got %g and %g", gotA,
         gotB);
  ExpectFrameKeeps(a, 1, "instance a");
  ExpectFrameKeeps(b, 2, "instance b");
  plugin.destruct(a);
  plugin.destruct(b);
}

/* Each thread has its own instance, size and frames, and changes its
 * channel between frames, all at the same time as the others. */
typedef struct {
  unsigned int width, height;
  int first;  /* index of the first failing frame, or -1 */
  long pixel; /* its first wrong pixel */
  int refused;
} ThreadCase;

enum { kThreads = 8, kFramesPerThread = 40 };

static void* RunThread(void* arg) {
  ThreadCase* c = arg;
  c->first = -1;
  const size_t pixels = (size_t)c->width * c->height, bytes = pixels * 4;
  VxGuardedRegion* inPages = VxGuardedNew(bytes);
  VxGuardedRegion* outPages = VxGuardedNew(bytes);
  uint8_t* in = inPages != NULL ? VxGuardedBegin(inPages) : NULL;
  uint8_t* out = outPages != NULL ? VxGuardedBegin(outPages) : NULL;
  f0r_instance_t instance = plugin.construct(c->width, c->height);
  c->refused = instance == NULL || in == NULL || out == NULL;
  for (int frame = 0; !c->refused && frame < kFramesPerThread; ++frame) {
    const int channel = (int)((c->width + (unsigned)frame) % 3);
    double value = ValueOf(channel);
    plugin.set_param_value(instance, &value, 0);
    VxFillRandom(in, bytes, c->width * 1000u + (unsigned)frame);
    plugin.update(instance, frame / 25.0, (const uint32_t*)(const void*)in, (uint32_t*)(void*)out);
    const long wrong = FirstWrongPixel(in, out, pixels, channel);
    if (wrong >= 0 && c->first < 0) {
      c->first = frame;
      c->pixel = wrong;
    }
  }
  if (instance != NULL) plugin.destruct(instance);
  if (inPages != NULL) VxGuardedFree(inPages);
  if (outPages != NULL) VxGuardedFree(outPages);
  return NULL;
}

static void TestThreads(void) {
  ThreadCase cases[kThreads];
  pthread_t threads[kThreads];
  for (int i = 0; i < kThreads; ++i) {
    cases[i].width = 64u + 16u * (unsigned)i + (unsigned)(i % 3);
    cases[i].height = 48u + (unsigned)i;
    EXPECT(pthread_create(&threads[i], NULL, RunThread, &cases[i]) == 0,
           "could not start thread %d", i);
  }
  for (int i = 0; i < kThreads; ++i) {
    pthread_join(threads[i], NULL);
    EXPECT(!cases[i].refused, "thread %d: could not set up its %ux%u instance", i, cases[i].width,
           cases[i].height);
    EXPECT(cases[i].first < 0, "thread %d (%ux%u): frame %d wrong from pixel %ld", i,
           cases[i].width, cases[i].height, cases[i].first, cases[i].pixel);
  }
}

int main(int argc, char** argv) {
  const int loaded = Frei0rLoadArgument(argc, argv, 2, "PATH_TO_PLUGIN", &plugin);
  if (loaded != 0) return loaded;
  EXPECT(plugin.init() == 1, "f0r_init: expected 1");
  TestPluginInfo();
  TestParamInfo();
  TestDefaultIsRed();
  TestChannelValues();
  TestSizes();
  TestFrames();
  TestInstancesIndependent();
  TestThreads();
  plugin.deinit();
  Frei0rUnload(&plugin);
  if (ChecksStatus() != 0) return 1;
  printf("frei0r dlopen test: all checks passed\n");
  return 0;
}
