// Which stores the AVX2 forms that pick by size use for an image.
#pragma once

#include <cstdint>

// An image of more bytes than this goes out through non-temporal stores: its
// source and destination together would not fit the last-level cache, so
// ordinary stores would only evict data for nothing. Worked out from CPUID on
// the first call (or from a fixed cache size when CPUID tells none) and kept.
uint32_t StreamingThreshold();

// The threshold for a last-level cache of this many bytes; 0 means unknown.
uint32_t StreamingThresholdFor(uint64_t lastLevelCacheBytes);

// Assumed when the processor reports no cache size.
constexpr uint64_t kFallbackLastLevelCacheBytes = uint64_t{8} << 20;

inline bool StreamsImage(uint64_t imageBytes) { return imageBytes > StreamingThreshold(); }
// For checked arguments: width and height at least 1.
inline bool StreamsImage(int32_t width, uint32_t bytesPerPixel, int32_t height) {
  return StreamsImage(static_cast<uint64_t>(width) * bytesPerPixel * static_cast<uint64_t>(height));
}

// An image of more bytes than this, up to the streaming threshold, goes
// through 16-byte vectors and stores: once its source and destination
// together no longer fit the L2 cache (the frames then come from L3), that
// ran 7-11 % faster than 32-byte stores on the processor the benchmarks
// were made on, while from L1 and L2 the 32-byte ones are the faster.
// Worked out like the streaming threshold, from the L2's size.
uint32_t NarrowStoresThreshold();

// The threshold for an L2 cache of this many bytes; 0 means unknown.
uint32_t NarrowStoresThresholdFor(uint64_t secondLevelCacheBytes);

constexpr uint64_t kFallbackSecondLevelCacheBytes = uint64_t{256} << 10;

inline bool NarrowStoresFor(uint64_t imageBytes) { return imageBytes > NarrowStoresThreshold(); }
