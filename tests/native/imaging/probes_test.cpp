// The probes on the processor running the tests, checked against what the
// compiler's own CPUID and RDTSC helpers report.
#include <cpuid.h>
#include <gtest/gtest.h>
#include <x86intrin.h>

#include <cstring>

#include "and_const_dispatch.h"
#include "cpu_probes.h"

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

TEST(Variant, ChosenFromSse2AndSse3) {
  struct Case {
    bool sse2, sse3;
    int32_t expected;
  };
  const Case cases[] = {{false, false, 0}, {false, true, 0}, {true, false, 1}, {true, true, 2}};
  for (const Case& c : cases) {
    EXPECT_EQ(VariantFor(c.sse2, c.sse3), c.expected) << "SSE2 " << c.sse2 << ", SSE3 " << c.sse3;
  }
}

TEST(Variant, SelectedForThisProcessor) {
  const CpuidResult leaf1 = Reference(1);
  const bool sse2 = (leaf1.edx >> 26 & 1u) != 0, sse3 = (leaf1.ecx & 1u) != 0;
  const int32_t expected = sse2 ? (sse3 ? 2 : 1) : 0;
  const int32_t saved = VariantIndex;
  SelectVariant();
  EXPECT_EQ(VariantIndex, expected) << "SSE2 " << sse2 << ", SSE3 " << sse3;
  VariantIndex = saved;
}

TEST(Variant, TableEndsWithNull) {
  EXPECT_EQ(AndConstC3Variants[7], nullptr);
  for (size_t i = 0; i < 7; ++i) EXPECT_NE(AndConstC3Variants[i], nullptr) << "slot " << i;
}

}  // namespace
