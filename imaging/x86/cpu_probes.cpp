#include "imaging/architecture.h"
#if VX_X86
#include "imaging/x86/cpu_probes.h"

#include <cpuid.h>

namespace {

class Processor final : public CpuidSource {
 public:
  CpuidResult Cpuid(uint32_t leaf, uint32_t subLeaf) const override {
    CpuidResult r;
    __cpuid_count(leaf, subLeaf, r.eax, r.ebx, r.ecx, r.edx);
    return r;
  }
  uint64_t ReadXcr0() const override {
    uint32_t low, high;
    __asm__ volatile("xgetbv" : "=a"(low), "=d"(high) : "c"(0u));
    return uint64_t{high} << 32 | low;
  }
};

const Processor processor{};

}  // namespace

const CpuidSource& ThisProcessor() { return processor; }

int32_t CpuidSupported() {
#if defined(__x86_64__)
  return 1;  // every 64-bit processor has CPUID
#else
  // CPUID exists when bit 21 (ID) of EFLAGS can be flipped. The flags are
  // restored afterwards.
  uint32_t before, after;
  __asm__ volatile(
      "pushfl\n\t"
      "pushfl\n\t"
      "popl %0\n\t"
      "movl %0, %1\n\t"
      "xorl $0x200000, %1\n\t"
      "pushl %1\n\t"
      "popfl\n\t"
      "pushfl\n\t"
      "popl %1\n\t"
      "popfl"
      : "=&r"(before), "=&r"(after)
      :
      : "cc");
  return decode::CpuidSupported(before, after);
#endif
}

uint32_t MaxBasicLeaf() { return decode::MaxBasicLeaf(processor); }
int32_t HasTsc() { return decode::HasTsc(processor); }
int32_t HasMmx() { return decode::HasMmx(processor); }
int32_t HasSse() { return decode::HasSse(processor); }
int32_t HasSse2() { return decode::HasSse2(processor); }
int32_t HasSeveralLogicalProcessors() { return decode::HasSeveralLogicalProcessors(processor); }
int32_t HasSse3() { return decode::HasSse3(processor); }
int32_t HasSsse3() { return decode::HasSsse3(processor); }
int32_t HasSse41() { return decode::HasSse41(processor); }
int32_t HasSse42() { return decode::HasSse42(processor); }
int32_t HasMovbe() { return decode::HasMovbe(processor); }
int32_t AvxUsable() { return decode::AvxUsable(processor); }
int32_t HasAvx2() { return decode::HasAvx2(processor); }
int32_t Avx2Usable() { return decode::Avx2Usable(processor); }
uint64_t LastLevelCacheBytes() { return decode::LastLevelCacheBytes(processor); }
uint32_t CoresPerPackage() { return decode::CoresPerPackage(processor); }
int32_t HasLongMode() { return decode::HasLongMode(processor); }
int32_t VendorMatches() { return decode::VendorMatches(processor); }

uint64_t ReadTimeStamp() {
  uint32_t low, high;
  __asm__ volatile("rdtsc" : "=a"(low), "=d"(high));
  return uint64_t{high} << 32 | low;
}

int32_t HasDenormalsAreZero() {
  // FXSAVE needs a 16-byte aligned area; processors that predate the MXCSR
  // mask leave its word as it was, so the area starts zeroed.
  alignas(16) uint8_t area[512] = {};
  __asm__ volatile("fxsave %0" : "+m"(area));
  return decode::DenormalsAreZero(area);
}

uint32_t QueryCpuid(uint32_t registers[4], uint32_t leaf, uint32_t subLeaf) {
  const CpuidResult r = processor.Cpuid(leaf, subLeaf);
  registers[0] = r.eax;
  registers[1] = r.ebx;
  registers[2] = r.ecx;
  registers[3] = r.edx;
  return r.eax;
}

uint32_t DescribeProcessor(ProcessorRecord* record) {
  return decode::DescribeProcessor(processor, record);
}

int32_t LookUpDescriptor(const DescriptorEntry* table) {
  return decode::LookUpDescriptor(processor, table);
}
#endif
