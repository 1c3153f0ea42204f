// Frames as the host hands them to Process: rows of 3-byte pixels at a step
// rounded up to 4 bytes, the data starting at a chosen offset modulo 32 in
// a Plane, whose margins show any byte written outside the frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "forms.h"
#include "hostapi/frame_layout.h"
#include "hostapi/host_interface.h"
#include "tests/support/plane.h"

struct HostFrame {
  int32_t width;
  int32_t height;
  int32_t step;
  Plane plane;
  FrameDescriptor record{};

  HostFrame(int32_t w, int32_t h, size_t offset, uint64_t seed)
      : width(w), height(h), step(RowStep(3, w)), plane(FrameBytes(step, h), offset) {
    // Filled from the window's start, so equal seeds give equal windows
    // wherever the storage lies.
    Bytes(seed).Fill(plane.window(), plane.storage.size() - plane.first + kPlaneMargin);
    record = DescribeFrame(plane.image(), w, h);
  }
  HostFrame(const HostFrame&) = delete;
  HostFrame& operator=(const HostFrame&) = delete;

  uint8_t* data() { return plane.image(); }
  // The frame and kPlaneMargin bytes each side.
  std::vector<uint8_t> Window() const { return plane.Window(); }
};

// What the frame should hold after Process keeps `channel` (0 red, 2 blue),
// worked out with the portable form.
inline std::vector<uint8_t> ExpectedOutput(HostFrame& input, const HostFrame& output,
                                           int32_t channel) {
  std::vector<uint8_t> expected = output.Window();
  uint8_t mask[3];
  ChannelMask(channel, mask);
  AndConstC3Portable(input.data(), input.step, mask, expected.data() + kPlaneMargin, output.step,
                     input.width, input.height);
  return expected;
}

inline std::string FirstDifference(const std::vector<uint8_t>& got,
                                   const std::vector<uint8_t>& expected) {
  for (size_t i = 0; i < got.size() && i < expected.size(); ++i) {
    if (got[i] != expected[i]) {
      return "byte " + std::to_string(static_cast<long>(i) - static_cast<long>(kPlaneMargin)) +
             " from the frame's start: expected " + std::to_string(expected[i]) + ", got " +
             std::to_string(got[i]);
    }
  }
  if (got.size() != expected.size()) return "window sizes differ";
  return {};
}
