#include "streaming.h"

#include <atomic>

#include "cpu_probes.h"

namespace {

// 0 until worked out. Any thread may be first; all of them store the same
// value, so a relaxed word is enough.
std::atomic<uint32_t> threshold{0};

}  // namespace

uint32_t StreamingThresholdFor(uint64_t lastLevelCacheBytes) {
  const uint64_t cache =
      lastLevelCacheBytes != 0 ? lastLevelCacheBytes : kFallbackLastLevelCacheBytes;
  const uint64_t half = cache / 2;
  if (half == 0) return 1;  // 0 is kept for "not worked out yet"
  return half > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(half);
}

uint32_t StreamingThreshold() {
  uint32_t value = threshold.load(std::memory_order_relaxed);
  if (value == 0) {
    const uint64_t cache = CpuidSupported() != 0 ? LastLevelCacheBytes() : 0;
    value = StreamingThresholdFor(cache);
    threshold.store(value, std::memory_order_relaxed);
  }
  return value;
}
