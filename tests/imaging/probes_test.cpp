// The probes on the processor running the tests, checked against what the
// compiler's own CPUID and RDTSC helpers report; x86 only.
#include "imaging/architecture.h"
#if VX_X86
#include <cpuid.h>
#include <gtest/gtest.h>
#include <x86intrin.h>

#include <cstring>

#include "imaging/x86/cpu_probes.h"
#include "imaging/x86/streaming.h"

namespace {

CpuidResult Reference(uint32_t leaf, uint32_t subLeaf = 0) {
  CpuidResult r{};
  __cpuid_count(leaf, subLeaf, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}

#if defined(__i386__)
// x86-64 always has CPUID; 32-bit code finds out through the flags
// register's ID bit, as the compiler's helper does.
TEST(Probes, CpuidSupportedAsTheIdBitTells) {
  EXPECT_EQ(CpuidSupported(), __get_cpuid_max(0, nullptr) != 0 ? 1 : 0);
}
#endif

TEST(Probes, QueryCpuidStoresTheFourRegistersInOrder) {
  for (const uint32_t leaf : {0u, 1u, 0x80000000u}) {
    uint32_t words[4] = {1, 2, 3, 4};
    const CpuidResult expected = Reference(leaf);
    EXPECT_EQ(QueryCpuid(words, leaf, 0), expected.eax) << "leaf 0x" << std::hex << leaf;
    EXPECT_EQ(words[0], expected.eax) << "EAX of leaf 0x" << std::hex << leaf;
    EXPECT_EQ(words[1], expected.ebx) << "EBX of leaf 0x" << std::hex << leaf;
    EXPECT_EQ(words[2], expected.ecx) << "ECX of leaf 0x" << std::hex << leaf;
    EXPECT_EQ(words[3], expected.edx) << "EDX of leaf 0x" << std::hex << leaf;
  }
}

// Each feature probe against its bit, on whatever processor (or emulated
// model) runs the tests.
TEST(Probes, FeaturesAreTheirCpuidBits) {
  struct Case {
    const char* what;
    int32_t (*probe)();
    uint32_t leaf;
    uint32_t CpuidResult::*word;
    unsigned bit;
  };
  const Case cases[] = {
      {"TSC", HasTsc, 1, &CpuidResult::edx, 4},
      {"MMX", HasMmx, 1, &CpuidResult::edx, 23},
      {"SSE", HasSse, 1, &CpuidResult::edx, 25},
      {"SSE2", HasSse2, 1, &CpuidResult::edx, 26},
      {"several logical processors", HasSeveralLogicalProcessors, 1, &CpuidResult::edx, 28},
      {"SSE3", HasSse3, 1, &CpuidResult::ecx, 0},
      {"SSSE3", HasSsse3, 1, &CpuidResult::ecx, 9},
      {"SSE4.1", HasSse41, 1, &CpuidResult::ecx, 19},
      {"SSE4.2", HasSse42, 1, &CpuidResult::ecx, 20},
      {"MOVBE", HasMovbe, 1, &CpuidResult::ecx, 22},
      {"long mode", HasLongMode, 0x80000001u, &CpuidResult::edx, 29},
  };
  const uint32_t maxExtended = Reference(0x80000000u).eax;
  for (const Case& c : cases) {
    const bool reported = c.leaf < 0x80000000u || maxExtended >= c.leaf;
    const int32_t expected =
        reported ? static_cast<int32_t>(Reference(c.leaf).*c.word >> c.bit & 1u) : 0;
    EXPECT_EQ(c.probe(), expected) << c.what;
  }
#if defined(__x86_64__)
  EXPECT_EQ(HasSse2(), 1) << "every x86-64 processor has SSE2";
  EXPECT_EQ(HasLongMode(), 1) << "this code runs in long mode";
#endif
  EXPECT_GE(CoresPerPackage(), 1u);
}

TEST(Probes, DescribeProcessorMatchesLeaves1And2AndKeepsWord8) {
  ProcessorRecord record;
  std::memset(&record, 0xA5, sizeof record);
  const CpuidResult leaf1 = Reference(1), leaf2 = Reference(2);
  EXPECT_EQ(DescribeProcessor(&record), leaf2.eax);
  EXPECT_EQ(record.unwritten, 0xA5A5A5A5u) << "word 8 was written";
  EXPECT_EQ(record.featureFlags, leaf1.edx);
  EXPECT_EQ(record.family, (leaf1.eax >> 8) & 0xFu);
  EXPECT_EQ(record.model, (leaf1.eax >> 4) & 0xFu);
  EXPECT_EQ(record.extendedModel, (leaf1.eax >> 16) & 0xFu);
  EXPECT_EQ(record.sse3, leaf1.ecx & 1u);
}

// AVX is usable where the processor reports it and the system has turned
// on saving the SSE and AVX state (XCR0 bits 1 and 2), and nowhere else.
TEST(Probes, AvxUsableExactlyWhereReportedAndSaved) {
  const CpuidResult leaf1 = Reference(1);
  const bool avx = (leaf1.ecx >> 28 & 1u) != 0, osxsave = (leaf1.ecx >> 27 & 1u) != 0;
  uint32_t xcr0 = 0;
  if (osxsave) {
    uint32_t high;
    __asm__("xgetbv" : "=a"(xcr0), "=d"(high) : "c"(0));
  }
  const int32_t expected = avx && osxsave && (xcr0 & 6u) == 6u ? 1 : 0;
  EXPECT_EQ(AvxUsable(), expected)
      << "AVX " << avx << ", OSXSAVE " << osxsave << ", XCR0 0x" << std::hex << xcr0;
}

TEST(Probes, TimeStampIsTheWhole64BitCounter) {
  const uint64_t before = ReadTimeStamp();
  const uint64_t reference = __rdtsc();
  const uint64_t after = ReadTimeStamp();
  EXPECT_LE(before, reference) << "the counter read before the compiler's RDTSC is ahead of it";
  EXPECT_LE(reference, after) << "the counter read after the compiler's RDTSC is behind it";
  EXPECT_GT(after, before) << "the counter did not move";
}

// SSE only: processors with SSE but not SSE2 report DAZ too.
__attribute__((target("sse"))) float AddDenormalWithDaz(unsigned mxcsrExtra) {
  const unsigned saved = _mm_getcsr();
  _mm_setcsr(saved | mxcsrExtra);
  volatile float denormal = 1e-40f;
  const __m128 sum = _mm_add_ss(_mm_set_ss(denormal), _mm_set_ss(0.0f));
  _mm_setcsr(saved);
  return _mm_cvtss_f32(sum);
}

// Setting DAZ where the mask lacks it faults, so a wrong 1 shows as a crash.
TEST(Probes, DenormalsAreZeroWorksWhereReported) {
  if (HasDenormalsAreZero() == 0) GTEST_SKIP() << "no DAZ reported";
  EXPECT_EQ(AddDenormalWithDaz(0), 1e-40f) << "a denormal input kept without DAZ";
  EXPECT_EQ(AddDenormalWithDaz(1u << 6), 0.0f) << "a denormal input read as nonzero with DAZ";
}

TEST(Probes, LookUpDescriptorWithAnEmptyTable) {
  const DescriptorEntry empty[] = {{0, 0}};
  EXPECT_EQ(LookUpDescriptor(empty), -1);
}

TEST(Probes, Avx2UsableOnlyWithTheAvxState) {
  const CpuidResult leaf7 = Reference(7);
  const bool reported = Reference(0).eax >= 7 && (leaf7.ebx >> 5 & 1u) != 0;
  EXPECT_EQ(HasAvx2(), reported ? 1 : 0);
  EXPECT_EQ(Avx2Usable(), reported && AvxUsable() == 1 ? 1 : 0);
}

TEST(Streaming, HalfTheCacheOrOfTheFallback) {
  struct Case {
    uint64_t cache;
    uint32_t streaming;
  };
  const Case cases[] = {
      {32u << 20, 16u << 20},
      {512u << 10, 256u << 10},
      {0, static_cast<uint32_t>(kFallbackLastLevelCacheBytes / 2)},
      {1, 1},
      {uint64_t{1} << 40, UINT32_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StreamingThresholdFor(c.cache), c.streaming) << c.cache << " bytes of last level";
  }
  EXPECT_EQ(StreamingThreshold(), StreamingThresholdFor(LastLevelCacheBytes()));
}

}  // namespace
#endif
