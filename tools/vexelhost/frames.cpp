#include "tools/vexelhost/frames.h"

#include <cstring>

#include "hostapi/frame_layout.h"

bool MakeGeometry(int64_t width, int64_t height, FrameGeometry* geometry, std::string* problem) {
  if (width <= 0 || height <= 0) {
    *problem = "width and height must be positive, got " + std::to_string(width) + "x" +
               std::to_string(height);
    return false;
  }
  // Past 2^31 either one is beyond the limit whatever the other: refused
  // before the products below, which up to 2^31 each stay within 64 bits.
  constexpr int64_t kLargest = int64_t{1} << 31;
  if (width > kLargest || height > kLargest) {
    *problem = "a frame of " + std::to_string(width) + "x" + std::to_string(height) +
               " pixels is more than the limit of " + std::to_string(kMaxFrameBytes) + " bytes";
    return false;
  }
  const uint64_t packedRow = static_cast<uint64_t>(width) * 3;
  const uint64_t step = RowStep<uint64_t>(3, static_cast<uint64_t>(width));
  const uint64_t bytes = step * static_cast<uint64_t>(height);
  if (width > INT32_MAX || height > INT32_MAX || bytes > kMaxFrameBytes) {
    *problem = "a frame of " + std::to_string(width) + "x" + std::to_string(height) +
               " pixels needs " + std::to_string(bytes) + " bytes, more than the limit of " +
               std::to_string(kMaxFrameBytes);
    return false;
  }
  geometry->width = static_cast<int32_t>(width);
  geometry->height = static_cast<int32_t>(height);
  geometry->packedRow = static_cast<size_t>(packedRow);
  geometry->step = static_cast<size_t>(step);
  geometry->bytes = static_cast<size_t>(bytes);
  return true;
}

void CompactRows(const FrameGeometry& g, uint8_t* frame) {
  // Row r moves back by r bytes of padding per row; rows ahead of it have
  // already moved, so nothing is overwritten before it is read.
  for (size_t row = 1; row < static_cast<size_t>(g.height); ++row) {
    std::memmove(frame + row * g.packedRow, frame + row * g.step, g.packedRow);
  }
}
