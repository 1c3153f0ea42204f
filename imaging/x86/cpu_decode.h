// What the processor probes make of CPUID, XGETBV and FXSAVE results. Kept
// apart from the instructions so that any register values can be supplied.
#pragma once

#include <cstdint>

struct CpuidResult {
  uint32_t eax;
  uint32_t ebx;
  uint32_t ecx;
  uint32_t edx;
};

// Where the decoders get their register values: the processor itself in the
// product, a table in tests.
class CpuidSource {
 public:
  virtual CpuidResult Cpuid(uint32_t leaf, uint32_t subLeaf) const = 0;
  virtual uint64_t ReadXcr0() const = 0;  // XCR0, through XGETBV with ECX = 0

 protected:
  ~CpuidSource() = default;
};

// Filled by DescribeProcessor: 23 words; a flag is 1 or 0.
struct ProcessorRecord {
  uint32_t family;         // signature bits 8-11
  uint32_t stepping;       // bits 0-3
  uint32_t model;          // bits 4-7
  uint32_t processorType;  // bits 12-13
  uint32_t featureFlags;   // EDX of leaf 1
  uint32_t leaf2Eax;
  uint32_t leaf2Edx;
  uint32_t mmx;
  uint32_t unwritten;  // left as the caller had it
  uint32_t sse;
  uint32_t sse2;
  uint32_t severalLogicalProcessors;
  uint32_t sse3;
  uint32_t longMode;
  uint32_t ssse3;
  uint32_t coresPerPackage;
  uint32_t sse41;
  uint32_t sse42;
  uint32_t extendedFamily;  // signature bits 20-27
  uint32_t extendedModel;   // bits 16-19
  uint32_t movbe;
  uint32_t avx;      // ECX bit 28 of leaf 1, whatever the system saves
  uint32_t osxsave;  // ECX bit 27 of leaf 1
};
static_assert(sizeof(ProcessorRecord) == 23 * 4);

// A caller's table for LookUpDescriptor, ended by a code of 0. Only the low
// byte of a code is compared.
struct DescriptorEntry {
  uint32_t code;
  int32_t value;
};

namespace decode {

int32_t CpuidSupported(uint32_t flagsBefore, uint32_t flagsAfterToggle);

uint32_t MaxBasicLeaf(const CpuidSource& cpu);
int32_t HasTsc(const CpuidSource& cpu);
int32_t HasMmx(const CpuidSource& cpu);
int32_t HasSse(const CpuidSource& cpu);
int32_t HasSse2(const CpuidSource& cpu);
int32_t HasSeveralLogicalProcessors(const CpuidSource& cpu);
int32_t HasSse3(const CpuidSource& cpu);
int32_t HasSsse3(const CpuidSource& cpu);
int32_t HasSse41(const CpuidSource& cpu);
int32_t HasSse42(const CpuidSource& cpu);
int32_t HasMovbe(const CpuidSource& cpu);
int32_t AvxUsable(const CpuidSource& cpu);
// Leaf 7 (sub-leaf 0), EBX bit 5, where leaf 0 reports leaf 7; else 0.
int32_t HasAvx2(const CpuidSource& cpu);
// AvxUsable and HasAvx2: the AVX2 forms can run.
int32_t Avx2Usable(const CpuidSource& cpu);
// Bytes of the largest cache of the highest level that the deterministic
// cache leaves report (leaf 4, else 0x80000000 + 0x1D), else of the L3 or L2
// that leaf 0x80000006 reports; 0 when none does.
uint64_t LastLevelCacheBytes(const CpuidSource& cpu);
uint32_t CoresPerPackage(const CpuidSource& cpu);
int32_t HasLongMode(const CpuidSource& cpu);
int32_t VendorMatches(const CpuidSource& cpu);
uint32_t DescribeProcessor(const CpuidSource& cpu, ProcessorRecord* record);
int32_t LookUpDescriptor(const CpuidSource& cpu, const DescriptorEntry* table);

// Bit 6 (denormals are zero) of the MXCSR mask at byte 28 of an FXSAVE area.
int32_t DenormalsAreZero(const uint8_t (&fxsaveArea)[512]);

}  // namespace decode
