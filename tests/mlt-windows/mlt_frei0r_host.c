/* An editor's use of MLT, cut down to what decides whether the frei0r filter
 * is found: MLT started with no folder given, as Shotcut and Kdenlive start
 * it, so that it finds its modules, its data and the frei0r plug-ins from
 * this program's own path. It says what MLT's repository lists for
 * frei0r.vexelchroma, then runs the filter on one frame of fixed bytes for
 * each channel value given, as text, as an editor sets a property:
 *   mlt_frei0r_host OUT_DIR VALUE...
 * writes OUT_DIR/in.rgba (the frame) and OUT_DIR/out-VALUE.rgba (the frame
 * through the filter with channel=VALUE). Exit status: 0 done, 2 usage,
 * 3 the filter is not listed, 4 listed but without its parameter or
 * unusable, 5 a file not written. */
#include <framework/mlt.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "tests/support/random_bytes.h"

/* A width that is a multiple of 16, so that ffmpeg, the .so's host on the
 * other side of the comparison, hands the plug-in packed rows. */
enum { kWidth = 336, kHeight = 181, kSeed = 7340 };
static const char kFilter[] = "frei0r.vexelchroma";

static int write_file(const char* dir, const char* name, const uint8_t* bytes, size_t size) {
  char path[1024];
  snprintf(path, sizeof path, "%s/%s", dir, name);
  FILE* file = fopen(path, "wb");
  if (file == NULL) {
    fprintf(stderr, "FAIL: cannot write %s\n", path);
    return 0;
  }
  const int written = fwrite(bytes, 1, size, file) == size;
  if (fclose(file) != 0 || !written) {
    fprintf(stderr, "FAIL: writing %s\n", path);
    return 0;
  }
  return 1;
}

/* What the repository says of the filter, one fact a line. */
static int describe(mlt_repository repository) {
  printf("MLT_APPDIR %s\n", mlt_environment("MLT_APPDIR"));
  printf("MLT_DATA %s\n", mlt_environment("MLT_DATA"));
  if (mlt_properties_get_data(mlt_repository_filters(repository), kFilter, NULL) == NULL) {
    printf("not listed: %s\n", kFilter);
    return 3;
  }
  printf("listed: %s\n", kFilter);
  mlt_properties metadata = mlt_repository_metadata(repository, mlt_service_filter_type, kFilter);
  mlt_properties parameters =
      metadata == NULL ? NULL : mlt_properties_get_data(metadata, "parameters", NULL);
  if (parameters == NULL) {
    printf("no metadata\n");
    return 4;
  }
  printf("title: %s\n", mlt_properties_get(metadata, "title"));
  for (int i = 0; i < mlt_properties_count(parameters); ++i) {
    mlt_properties p = mlt_properties_get_data_at(parameters, i, NULL);
    printf("parameter %s: %s, %s, %s to %s, default %s\n", mlt_properties_get(p, "identifier"),
           mlt_properties_get(p, "title"), mlt_properties_get(p, "type"),
           mlt_properties_get(p, "minimum"), mlt_properties_get(p, "maximum"),
           mlt_properties_get(p, "default"));
  }
  return 0;
}

/* One frame of the fixed bytes through the filter with channel=value. */
static int run_frame(mlt_filter filter, const uint8_t* input, const char* value, const char* dir) {
  const size_t size = (size_t)kWidth * kHeight * 4;
  uint8_t* image = mlt_pool_alloc((int)size);
  if (image == NULL) return 4;
  memcpy(image, input, size);
  mlt_frame frame = mlt_frame_init(MLT_FILTER_SERVICE(filter));
  mlt_properties properties = MLT_FRAME_PROPERTIES(frame);
  mlt_frame_set_image(frame, image, (int)size, mlt_pool_release);
  mlt_properties_set_int(properties, "format", mlt_image_rgba);
  mlt_properties_set_int(properties, "width", kWidth);
  mlt_properties_set_int(properties, "height", kHeight);
  mlt_properties_set(MLT_FILTER_PROPERTIES(filter), "channel", value);

  mlt_filter_process(filter, frame);
  uint8_t* out = NULL;
  mlt_image_format format = mlt_image_rgba;
  int width = kWidth, height = kHeight;
  int status = 0;
  if (mlt_frame_get_image(frame, &out, &format, &width, &height, 0) != 0 || out == NULL) {
    fprintf(stderr, "FAIL: channel=%s: no image from the filter\n", value);
    status = 4;
  } else if (format != mlt_image_rgba || width != kWidth || height != kHeight) {
    fprintf(stderr, "FAIL: channel=%s: expected an RGBA %dx%d image, got format %d, %dx%d\n",
            value, kWidth, kHeight, (int)format, width, height);
    status = 4;
  } else {
    char name[64];
    snprintf(name, sizeof name, "out-%s.rgba", value);
    if (!write_file(dir, name, out, size)) status = 5;
  }
  mlt_frame_close(frame);
  return status;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: %s OUT_DIR VALUE...\n", argv[0]);
    return 2;
  }
  mlt_repository repository = mlt_factory_init(NULL);
  if (repository == NULL) {
    fprintf(stderr, "FAIL: mlt_factory_init gave no repository\n");
    return 4;
  }
  int status = describe(repository);
  if (status == 0 && argc > 2) {
    static uint8_t input[kWidth * kHeight * 4];
    VxFillRandom(input, sizeof input, kSeed);
    if (!write_file(argv[1], "in.rgba", input, sizeof input)) status = 5;
    mlt_profile profile = mlt_profile_init(NULL);
    mlt_filter filter = mlt_factory_filter(profile, kFilter, NULL);
    if (filter == NULL) {
      fprintf(stderr, "FAIL: listed, but mlt_factory_filter made no %s\n", kFilter);
      status = 4;
    }
    for (int i = 2; status == 0 && i < argc; ++i) status = run_frame(filter, input, argv[i], argv[1]);
    if (filter != NULL) mlt_filter_close(filter);
    mlt_profile_close(profile);
  }
  fflush(stdout);
  mlt_factory_close();
  return status;
}
