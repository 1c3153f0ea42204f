#include "imaging/architecture.h"
#if VX_X86
#include "imaging/x86/streaming.h"

#include <atomic>

#include "imaging/x86/cpu_probes.h"

namespace {

// 0 until worked out. Any thread may be first; all of them store the same
// value, so a relaxed word is enough.
std::atomic<uint32_t> streamingThreshold{0};

// Half the cache (source and destination fill it together), never 0, which
// is kept for "not worked out yet".
uint32_t HalfOf(uint64_t cache, uint64_t fallback) {
  const uint64_t half = (cache != 0 ? cache : fallback) / 2;
  if (half == 0) return 1;
  return half > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(half);
}

template <uint64_t (*CacheBytes)(), uint64_t kFallback>
uint32_t Threshold(std::atomic<uint32_t>& kept) {
  uint32_t value = kept.load(std::memory_order_relaxed);
  if (value == 0) {
    value = HalfOf(CpuidSupported() != 0 ? CacheBytes() : 0, kFallback);
    kept.store(value, std::memory_order_relaxed);
  }
  return value;
}

}  // namespace

uint32_t StreamingThresholdFor(uint64_t lastLevelCacheBytes) {
  return HalfOf(lastLevelCacheBytes, kFallbackLastLevelCacheBytes);
}

uint32_t StreamingThreshold() {
  return Threshold<LastLevelCacheBytes, kFallbackLastLevelCacheBytes>(streamingThreshold);
}
#endif
