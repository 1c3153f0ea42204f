// Frame geometry shared by the BMP and raw-stream paths: rows padded to a
// multiple of 4 bytes in memory, tightly packed on raw streams.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Largest frame the tool allocates: two of them must fit a 32-bit process.
constexpr uint64_t kMaxFrameBytes = uint64_t{512} << 20;

struct FrameGeometry {
  int32_t width = 0;     // pixels
  int32_t height = 0;    // rows
  size_t step = 0;       // padded row, bytes
  size_t packedRow = 0;  // 3 * width
  size_t bytes = 0;      // step * height
};

// Checks width and height (positive, frame within kMaxFrameBytes) before
// anything is allocated; on failure `problem` says why.
bool MakeGeometry(int64_t width, int64_t height, FrameGeometry* geometry, std::string* problem);

// Moves the rows of a frame in padded rows (g.step apart) together into
// packed rows (3 * width bytes each), in place, from the front.
void CompactRows(const FrameGeometry& g, uint8_t* frame);
