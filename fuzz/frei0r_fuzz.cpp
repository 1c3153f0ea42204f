// vexelchroma.so's entry points as any frei0r host may call them:
// f0r_construct with any width and height, then, on an instance, a run of
// f0r_set_param_value with any double (NaN, infinities and every other bit
// pattern) and any parameter index, f0r_get_param_value, and f0r_update on
// frames that end where a no-access page begins, apart or in place.
#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

extern "C" {
#include <frei0r.h>
}

#include "fuzz/finding.h"
#include "tests/support/frames.h"

namespace {

// Frames up to this size are run through f0r_update, a few times an input at
// most, which keeps the runs quick; any size is constructed.
constexpr uint64_t kMaxUpdatePixels = 1 << 15;
constexpr int kMaxUpdates = 3;
constexpr uint64_t kMaxPixels = (uint64_t{1} << 29) - 1;  // 2^31 - 1 bytes

// The parameter's channel worked out on its own, by distance: the nearest of
// 0, 0.5 and 1, the higher one on a tie; NaN red. Within [0, 1] these
// differences are exact.
int ChannelOf(double value) {
  if (std::isnan(value) || value <= 0) return 0;
  if (value >= 1) return 2;
  const double distance[] = {value, std::fabs(value - 0.5), 1 - value};
  int nearest = 0;
  for (int c = 1; c < 3; ++c) {
    if (distance[c] <= distance[nearest]) nearest = c;
  }
  return nearest;
}

std::string Text(double v) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", v);
  return text;
}

void CheckFrame(const uint8_t* in, const uint8_t* out, uint64_t pixels, int channel) {
  for (uint64_t i = 0; i < pixels * 4; ++i) {
    const uint64_t k = i % 4;
    const uint8_t want = (k == 3 || k == static_cast<uint64_t>(channel)) ? in[i] : 0;
    if (out[i] != want) {
      Finding("channel " + std::to_string(channel) + ", pixel " + std::to_string(i / 4) + " byte " +
              std::to_string(k) + ": expected " + std::to_string(want) + ", got " +
              std::to_string(out[i]));
    }
  }
}

void Update(f0r_instance_t instance, uint64_t pixels, int channel, FuzzedDataProvider& in) {
  const size_t bytes = static_cast<size_t>(pixels) * 4;
  const bool inPlace = in.ConsumeBool();
  std::vector<uint8_t> source(bytes);
  const std::vector<uint8_t> pattern = in.ConsumeBytes<uint8_t>(64);
  for (size_t i = 0; i < bytes; ++i) {
    source[i] = pattern.empty() ? static_cast<uint8_t>(i * 37 + 11) : pattern[i % pattern.size()];
  }
  // Packed RGBA rows: the frame is one row of every pixel.
  const auto width = static_cast<int32_t>(pixels);
  Frame outFrame = Frame::AtPageEnd(width, 1, 4, width * 4, 0);
  uint8_t* out = outFrame.data();
  const double time = in.ConsumeFloatingPoint<double>();
  if (inPlace) {
    std::memcpy(out, source.data(), bytes);
    f0r_update(instance, time, reinterpret_cast<const uint32_t*>(out),
               reinterpret_cast<uint32_t*>(out));
  } else {
    Frame inFrame = Frame::AtPageEnd(width, 1, 4, width * 4, 0);
    uint8_t* frame = inFrame.data();
    std::memcpy(frame, source.data(), bytes);
    f0r_update(instance, time, reinterpret_cast<const uint32_t*>(frame),
               reinterpret_cast<uint32_t*>(out));
    if (std::memcmp(frame, source.data(), bytes) != 0) Finding("the input frame changed");
  }
  CheckFrame(source.data(), out, pixels, channel);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int initialised = f0r_init();
  (void)initialised;
  FuzzedDataProvider in(data, size);
  // Small sizes most of the time, so that frames get updated.
  const bool small = in.ConsumeBool();
  const unsigned width =
      small ? in.ConsumeIntegralInRange<unsigned>(0, 300) : in.ConsumeIntegral<unsigned>();
  const unsigned height =
      small ? in.ConsumeIntegralInRange<unsigned>(0, 300) : in.ConsumeIntegral<unsigned>();
  const uint64_t pixels = uint64_t{width} * height;
  f0r_instance_t instance = f0r_construct(width, height);
  const bool taken = pixels != 0 && pixels <= kMaxPixels;
  if ((instance != nullptr) != taken) {
    Finding(std::to_string(width) + "x" + std::to_string(height) + ": expected " +
            (taken ? "an instance" : "null") + ", got " + (taken ? "null" : "an instance"));
  }
  if (instance == nullptr) return 0;

  int channel = 0;
  int updates = 0;
  while (in.remaining_bytes() > 0) {
    switch (in.ConsumeIntegralInRange<int>(0, 3)) {
      case 0: {
        const int index = in.ConsumeBool() ? 0 : in.ConsumeIntegral<int>();
        uint64_t bits = in.ConsumeIntegral<uint64_t>();
        if (in.ConsumeBool()) {
          // The values that matter, exactly: ties, limits, infinities, NaN.
          static const double kValues[] = {0.25,
                                           0.75,
                                           0.5,
                                           0,
                                           -0.0,
                                           1,
                                           INFINITY,
                                           -INFINITY,
                                           NAN,
                                           0.24999999999999997,
                                           0.7499999999999999,
                                           1e308};
          std::memcpy(&bits, &kValues[bits % (sizeof kValues / sizeof kValues[0])], sizeof bits);
        }
        double value;
        std::memcpy(&value, &bits, sizeof value);
        f0r_set_param_value(instance, &value, index);
        if (index == 0) channel = ChannelOf(value);
        break;
      }
      case 1: {
        double got = -7;
        f0r_get_param_value(instance, &got, 0);
        if (got != channel * 0.5) {
          Finding("parameter: expected " + Text(channel * 0.5) + ", got " + Text(got));
        }
        break;
      }
      case 2:
        if (pixels <= kMaxUpdatePixels && updates++ < kMaxUpdates) {
          Update(instance, pixels, channel, in);
        }
        break;
      default: {
        f0r_param_info_t info;
        std::memset(&info, 0, sizeof info);
        f0r_get_param_info(&info, in.ConsumeIntegral<int>());
        break;
      }
    }
  }
  f0r_destruct(instance);
  return 0;
}
