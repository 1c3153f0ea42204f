// Storage for one image whose first byte lies at a chosen offset modulo 32
// (the widest vector), with kPlaneMargin bytes on either side, which a test
// checks are left as they were.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr size_t kPlaneMargin = 32;

struct Plane {
  std::vector<uint8_t> storage;
  size_t first = 0;  // index of the image's first byte
  size_t span = 0;   // bytes from the first row's start to the last row's end

  Plane(size_t imageSpan, size_t offset)
      : storage(imageSpan + 2 * kPlaneMargin + 32), span(imageSpan) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(storage.data()) + kPlaneMargin;
    first = kPlaneMargin + (offset + 32 - at % 32) % 32;
  }
  uint8_t* image() { return storage.data() + first; }
  // The compared window: the image and kPlaneMargin bytes each side.
  const uint8_t* window() const { return storage.data() + first - kPlaneMargin; }
  uint8_t* window() { return storage.data() + first - kPlaneMargin; }
  size_t windowSize() const { return span + 2 * kPlaneMargin; }
  std::vector<uint8_t> Window() const { return {window(), window() + windowSize()}; }
};
