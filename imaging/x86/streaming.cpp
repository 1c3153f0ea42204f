#include "imaging/architecture.h"
#if VX_X86
#include "imaging/x86/streaming.h"

#include <atomic>

#include "imaging/x86/cpu_probes.h"

namespace {

// 0 until worked out. Any thread may be first; all of them store the same
// value, so a relaxed word is enough.
std::atomic<uint32_t> streamingThreshold{0};

}  // namespace

// Half the cache (source and destination fill it together), never 0, which
// is kept for "not worked out yet".
uint32_t StreamingThresholdFor(uint64_t lastLevelCacheBytes) {
  const uint64_t cache =
      lastLevelCacheBytes != 0 ? lastLevelCacheBytes : kFallbackLastLevelCacheBytes;
  const uint64_t half = cache / 2;
  if (half == 0) return 1;
  return half > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(half);
}

uint32_t StreamingThreshold() {
  uint32_t value = streamingThreshold.load(std::memory_order_relaxed);
  if (value == 0) {
    value = StreamingThresholdFor(CpuidSupported() != 0 ? LastLevelCacheBytes() : 0);
    streamingThreshold.store(value, std::memory_order_relaxed);
  }
  return value;
}
#endif
