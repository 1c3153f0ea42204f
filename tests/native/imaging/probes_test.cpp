// The probes on the processor running the tests, checked against what the
// compiler's own CPUID and RDTSC helpers report.
#include <cpuid.h>
#include <gtest/gtest.h>
#include <x86intrin.h>

#include <cstring>

#include "and_const_dispatch.h"
#include "cpu_probes.h"
#include "forced_form.h"
#include "form_choice.h"
#include "streaming.h"

namespace {

CpuidResult Reference(uint32_t leaf, uint32_t subLeaf = 0) {
  CpuidResult r{};
  __cpuid_count(leaf, subLeaf, r.eax, r.ebx, r.ecx, r.edx);
  return r;
}

TEST(Probes, CpuidExists) { EXPECT_EQ(CpuidSupported(), 1); }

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

// Every processor that runs this code (64-bit capable: the host machine
// of the Windows tree too) has these.
TEST(Probes, BaselineFeaturesOfA64BitProcessor) {
  EXPECT_EQ(HasTsc(), 1);
  EXPECT_EQ(HasMmx(), 1);
  EXPECT_EQ(HasSse(), 1);
  EXPECT_EQ(HasSse2(), 1);
  EXPECT_EQ(HasLongMode(), 1);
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

TEST(Probes, AvxUsableOnlyWhereReported) {
  ProcessorRecord record{};
  DescribeProcessor(&record);
  if (AvxUsable() == 1) {
    EXPECT_EQ(record.avx, 1u);
    EXPECT_EQ(record.osxsave, 1u);
  }
}

TEST(Probes, TimeStampIsTheWhole64BitCounter) {
  const uint64_t before = ReadTimeStamp();
  const uint64_t reference = __rdtsc();
  const uint64_t after = ReadTimeStamp();
  EXPECT_LE(before, reference) << "the counter read before the compiler's RDTSC is ahead of it";
  EXPECT_LE(reference, after) << "the counter read after the compiler's RDTSC is behind it";
  EXPECT_GT(after, before) << "the counter did not move";
}

__attribute__((target("sse2"))) float AddDenormalWithDaz(unsigned mxcsrExtra) {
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

constexpr ProcessorFeatures kNone{false, false, false};
constexpr ProcessorFeatures kSse2{true, false, false};
constexpr ProcessorFeatures kSse3{true, true, false};
constexpr ProcessorFeatures kAvx2{true, true, true};

TEST(Variant, FastestTheFeaturesAllow) {
  struct Case {
    const char* what;
    ProcessorFeatures features;
    int32_t expected;
  };
  const Case cases[] = {
      {"nothing", kNone, 0},
      {"SSE3 without SSE2", {false, true, false}, 0},
      {"SSE2", kSse2, 1},
      {"SSE2 and SSE3", kSse3, 2},
      {"AVX2", kAvx2, kVariantAvx2},
  };
  for (const Case& c : cases) EXPECT_EQ(VariantFor(c.features), c.expected) << c.what;
}

// A forced form runs only where the processor can run it; anything else
// keeps the normal choice.
TEST(Variant, ForcedOnlyWhereItRuns) {
  struct Case {
    const char* forced;
    ProcessorFeatures features;
    int32_t expected;
  };
  const Case cases[] = {
      {nullptr, kAvx2, kVariantAvx2},
      {"", kAvx2, kVariantAvx2},
      {"portable", kAvx2, 0},
      {"portable", kNone, 0},
      {"sse2", kAvx2, 1},
      {"SSE3", kAvx2, 2},
      {"sse3", kSse2, 1},
      {"avx2", kSse3, 2},
      {"avx2-cached", kAvx2, kVariantAvx2Cached},
      {"Avx2-Streamed", kAvx2, kVariantAvx2Streamed},
      {"avx2-streamed", kSse2, 1},
      {"avx2", kNone, 0},
      {"sse", kAvx2, kVariantAvx2},
      {"avx2 ", kAvx2, kVariantAvx2},
      {"avx2-cachedx", kSse3, 2},
      {"7", kAvx2, kVariantAvx2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseVariant(c.forced, c.features), c.expected)
        << "forced \"" << (c.forced ? c.forced : "(none)") << "\" with SSE2 " << c.features.sse2
        << ", SSE3 " << c.features.sse3 << ", AVX2 " << c.features.avx2;
  }
}

TEST(Variant, NamesRoundTrip) {
  for (int32_t v = 0; v < kVariantCount; ++v) {
    const int32_t named = VariantNamed(VariantName(v));
    EXPECT_EQ(AndConstC3Variants[named], AndConstC3Variants[v]) << "variant " << v;
  }
  EXPECT_EQ(VariantNamed(nullptr), -1);
}

TEST(Variant, SelectedForThisProcessor) {
  const CpuidResult leaf1 = Reference(1);
  const bool sse2 = (leaf1.edx >> 26 & 1u) != 0, sse3 = (leaf1.ecx & 1u) != 0;
  const int32_t expected = Avx2Usable() == 1 ? kVariantAvx2 : sse2 ? (sse3 ? 2 : 1) : 0;
  const ForcedForm none("");
  EXPECT_EQ(VariantIndex, expected) << "SSE2 " << sse2 << ", SSE3 " << sse3;
}

TEST(Variant, TableHoldsTheFormsInOrderThenNull) {
  const AndConstC3Form expected[kVariantCount + 1] = {
      AndConstC3Portable,   AndConstC3Sse2,         AndConstC3Sse3, AndConstC3Sse3,
      AndConstC3Sse3,       AndConstC3Sse3,         AndConstC3Sse3, AndConstC3Avx2,
      AndConstC3Avx2Cached, AndConstC3Avx2Streamed, nullptr};
  for (int32_t i = 0; i <= kVariantCount; ++i) {
    EXPECT_EQ(AndConstC3Variants[i], expected[i]) << "slot " << i;
  }
}

TEST(FourBytes, BestFormTheFeaturesAllow) {
  EXPECT_EQ(BestAndConstC4FormFor(kNone), AndConstC4Portable);
  EXPECT_EQ(BestAndConstC4FormFor(kSse2), AndConstC4Sse2);
  EXPECT_EQ(BestAndConstC4FormFor(kSse3), AndConstC4Sse2);
  EXPECT_EQ(BestAndConstC4FormFor(kAvx2), AndConstC4Avx2);
  EXPECT_EQ(BestAndConstC4Form(), BestAndConstC4FormFor(ThisProcessorFeatures()));
}

TEST(Streaming, HalfTheCacheOrOfTheFallback) {
  struct Case {
    uint64_t cache;
    uint32_t streaming, narrow;
  };
  const Case cases[] = {
      {32u << 20, 16u << 20, 16u << 20},
      {512u << 10, 256u << 10, 256u << 10},
      {0, static_cast<uint32_t>(kFallbackLastLevelCacheBytes / 2),
       static_cast<uint32_t>(kFallbackSecondLevelCacheBytes / 2)},
      {1, 1, 1},
      {uint64_t{1} << 40, UINT32_MAX, UINT32_MAX},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(StreamingThresholdFor(c.cache), c.streaming) << c.cache << " bytes of last level";
    EXPECT_EQ(NarrowStoresThresholdFor(c.cache), c.narrow) << c.cache << " bytes of L2";
  }
  EXPECT_EQ(StreamingThreshold(), StreamingThresholdFor(LastLevelCacheBytes()));
  EXPECT_EQ(NarrowStoresThreshold(), NarrowStoresThresholdFor(SecondLevelCacheBytes()));
}

}  // namespace
