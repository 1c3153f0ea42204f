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
