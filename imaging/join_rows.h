// What the vector forms of every instruction set do with gapless images.
#pragma once

#include <cstddef>
#include <cstdint>

namespace {

// Rows that follow one another with no gap in both images are one long row
// of n x height units: the work per row (its alignment steps, its tail, the
// loop's exit) is done once, and the passes run on across the row ends. A
// unit is a whole pixel, so the constant's pattern runs on too. Only when
// the whole image's byte count fits a size_t.
template <size_t kUnit>
inline void JoinRows(int32_t srcStep, int32_t dstStep, size_t& n, int32_t& height) {
  const uint64_t row = uint64_t{n} * kUnit;
  if (height > 1 && static_cast<uint64_t>(srcStep) == row &&
      static_cast<uint64_t>(dstStep) == row &&
      row * static_cast<uint64_t>(height) <= static_cast<uint64_t>(SIZE_MAX)) {
    n *= static_cast<size_t>(height);
    height = 1;
  }
}

}  // namespace
