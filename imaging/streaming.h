// Which stores the forms that pick them by the image's size use.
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

// An image of more bytes than this, up to the streaming threshold, goes
// through the AVX2 forms' 16-byte vectors and stores: once its source and
// destination together no longer fit the L2 cache, so that the frames come
// from L3, 16-byte stores keep up with the loads better than 32-byte ones
// (bench/notes.md); from L1 and L2 the 32-byte ones are the faster.
// Worked out like the streaming threshold, from the L2's size.
uint32_t NarrowStoresThreshold();

// The threshold for an L2 cache of this many bytes; 0 means unknown.
uint32_t NarrowStoresThresholdFor(uint64_t secondLevelCacheBytes);

constexpr uint64_t kFallbackSecondLevelCacheBytes = uint64_t{256} << 10;

inline bool NarrowStoresFor(uint64_t imageBytes) { return imageBytes > NarrowStoresThreshold(); }
