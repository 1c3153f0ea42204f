// The probes' decoding on register values of imagined processors; x86 only,
// where the probes are.
#include "imaging/architecture.h"
#if VX_X86
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <utility>
#include <vector>

#include "imaging/x86/cpu_decode.h"

namespace {

// A processor made of a table of leaves; unknown leaves answer zeros. It
// records what was asked so that guarded instructions can be checked.
class FakeCpu final : public CpuidSource {
 public:
  FakeCpu& Set(uint32_t leaf, CpuidResult r, uint32_t subLeaf = 0) {
    leaves_[{leaf, subLeaf}] = r;
    return *this;
  }
  FakeCpu& Xcr0(uint64_t value) {
    xcr0_ = value;
    return *this;
  }
  CpuidResult Cpuid(uint32_t leaf, uint32_t subLeaf) const override {
    asked_.emplace_back(leaf, subLeaf);
    const auto it = leaves_.find({leaf, subLeaf});
    return it == leaves_.end() ? CpuidResult{0, 0, 0, 0} : it->second;
  }
  uint64_t ReadXcr0() const override {
    ++xcr0Reads_;
    return xcr0_;
  }
  bool Asked(uint32_t leaf) const {
    for (const auto& a : asked_) {
      if (a.first == leaf) return true;
    }
    return false;
  }
  int xcr0Reads() const { return xcr0Reads_; }

 private:
  std::map<std::pair<uint32_t, uint32_t>, CpuidResult> leaves_;
  uint64_t xcr0_ = 0;
  mutable std::vector<std::pair<uint32_t, uint32_t>> asked_;
  mutable int xcr0Reads_ = 0;
};

FakeCpu Leaf1(uint32_t ebx, uint32_t ecx, uint32_t edx) {
  FakeCpu cpu;
  cpu.Set(0, {1, 0, 0, 0}).Set(1, {0, ebx, ecx, edx});
  return cpu;
}

struct BitProbe {
  const char* name;
  int32_t (*probe)(const CpuidSource&);
  bool inEcx;  // else EDX of leaf 1
  unsigned bit;
};

const BitProbe kBitProbes[] = {
    {"HasTsc", decode::HasTsc, false, 4},     {"HasMmx", decode::HasMmx, false, 23},
    {"HasSse", decode::HasSse, false, 25},    {"HasSse2", decode::HasSse2, false, 26},
    {"HasSse3", decode::HasSse3, true, 0},    {"HasSsse3", decode::HasSsse3, true, 9},
    {"HasSse41", decode::HasSse41, true, 19}, {"HasSse42", decode::HasSse42, true, 20},
    {"HasMovbe", decode::HasMovbe, true, 22},
};

TEST(FeatureBits, EachProbeReadsItsOwnBit) {
  for (const BitProbe& p : kBitProbes) {
    const uint32_t only = 1u << p.bit;
    const FakeCpu set = p.inEcx ? Leaf1(0, only, 0) : Leaf1(0, 0, only);
    const FakeCpu allOthers = p.inEcx ? Leaf1(~0u, ~only, ~0u) : Leaf1(~0u, ~0u, ~only);
    EXPECT_EQ(p.probe(set), 1) << p.name << " with only its bit set";
    EXPECT_EQ(p.probe(allOthers), 0) << p.name << " with every other bit set";
  }
}

TEST(FeatureBits, SeveralLogicalProcessorsNeedsTheFlagAndACountAboveOne) {
  struct Case {
    uint32_t edx, ebx;
    int32_t expected;
  };
  const Case cases[] = {
      {0, 0x00FF0000, 0},                                       // flag clear, whatever the count
      {~(1u << 28), 0xFFFFFFFF, 0},                             // flag clear, every other bit set
      {1u << 28, 0x00010000, 0},                                // one logical processor
      {1u << 28, 0x00000000, 0},    {1u << 28, 0xFF00FFFF, 0},  // only bits 16-23 count
      {1u << 28, 0x00020000, 1},    {1u << 28, 0xFF02FFFF, 1}, {1u << 28, 0x00FF0000, 1},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode::HasSeveralLogicalProcessors(Leaf1(c.ebx, 0, c.edx)), c.expected)
        << std::hex << "EDX 0x" << c.edx << ", EBX 0x" << c.ebx;
  }
}

TEST(FeatureBits, AvxUsableNeedsTheSystemToSaveTheRegisters) {
  constexpr uint32_t kOsxsave = 1u << 27, kAvx = 1u << 28;
  struct Case {
    const char* what;
    uint32_t ecx;
    uint64_t xcr0;
    int32_t expected;
  };
  const Case cases[] = {
      {"SSE and AVX state saved", kOsxsave | kAvx, 0x7, 1},
      {"high XCR0 bits do not matter", kOsxsave | kAvx, 0xFFFFFFFF00000006ull, 1},
      {"AVX state not saved", kOsxsave | kAvx, 0x3, 0},
      {"SSE state not saved", kOsxsave | kAvx, 0x5, 0},
      {"no AVX", kOsxsave, 0x7, 0},
      {"no OSXSAVE", kAvx, 0x7, 0},
  };
  for (const Case& c : cases) {
    FakeCpu cpu = Leaf1(0, c.ecx, 0);
    cpu.Xcr0(c.xcr0);
    EXPECT_EQ(decode::AvxUsable(cpu), c.expected) << c.what;
    if ((c.ecx & kOsxsave) == 0) {
      EXPECT_EQ(cpu.xcr0Reads(), 0) << c.what << ": XGETBV ran without OSXSAVE";
    }
  }
}

TEST(FeatureBits, Avx2NeedsLeaf7AndTheAvxState) {
  constexpr uint32_t kOsxsave = 1u << 27, kAvx = 1u << 28, kAvx2 = 1u << 5;
  struct Case {
    const char* what;
    uint32_t maxLeaf, leaf1Ecx, leaf7Ebx;
    uint64_t xcr0;
    int32_t hasAvx2, usable;
  };
  const Case cases[] = {
      {"everything", 7, kOsxsave | kAvx, kAvx2, 0x7, 1, 1},
      {"only bit 5 of leaf 7", 13, kOsxsave | kAvx, ~0u ^ kAvx2, 0x7, 0, 0},
      {"leaf 7 beyond the highest leaf", 6, kOsxsave | kAvx, kAvx2, 0x7, 0, 0},
      {"AVX state not saved", 7, kOsxsave | kAvx, kAvx2, 0x3, 1, 0},
      {"no OSXSAVE", 7, kAvx, kAvx2, 0x7, 1, 0},
      {"no AVX", 7, kOsxsave, kAvx2, 0x7, 1, 0},
  };
  for (const Case& c : cases) {
    FakeCpu cpu;
    cpu.Set(0, {c.maxLeaf, 0, 0, 0}).Set(1, {0, 0, c.leaf1Ecx, 0}).Set(7, {0, c.leaf7Ebx, 0, 0});
    cpu.Xcr0(c.xcr0);
    EXPECT_EQ(decode::HasAvx2(cpu), c.hasAvx2) << c.what;
    EXPECT_EQ(decode::Avx2Usable(cpu), c.usable) << c.what;
    if (c.maxLeaf < 7) {
      EXPECT_FALSE(cpu.Asked(7)) << c.what << ": leaf 7 asked";
    }
  }
}

// A sub-leaf of leaves 4 and 0x8000001D. Type 1 data, 2 instructions, 3 unified.
CpuidResult Cache(uint32_t type, uint32_t level, uint32_t ways, uint32_t lineBytes, uint32_t sets,
                  uint32_t partitions = 1) {
  return {type | level << 5, (ways - 1) << 22 | (partitions - 1) << 12 | (lineBytes - 1), sets - 1,
          0};
}

TEST(Leaves, CacheSizesFromTheDeterministicLeavesFirst) {
  constexpr uint64_t KiB = 1024, MiB = 1024 * KiB;
  FakeCpu intel;  // 48 KiB L1d, 32 KiB L1i, 1.25 MiB L2, 24 MiB L3 (12 ways, 2 partitions)
  intel.Set(0, {0x1B, 0, 0, 0})
      .Set(4, Cache(1, 1, 12, 64, 64), 0)
      .Set(4, Cache(2, 1, 8, 64, 64), 1)
      .Set(4, Cache(3, 2, 10, 64, 2048), 2)
      .Set(4, Cache(3, 3, 12, 64, 16384, 2), 3)
      .Set(0x80000000u, {0x80000008u, 0, 0, 0})
      .Set(0x80000006u, {0, 0, 1280u << 16, 0});
  FakeCpu amd;  // leaf 4 empty; 32 MiB L3 per complex in 0x8000001D, 256 MiB in 0x80000006
  amd.Set(0, {0x10, 0, 0, 0})
      .Set(0x80000000u, {0x80000022u, 0, 0, 0})
      .Set(0x8000001Du, Cache(1, 1, 8, 64, 64), 0)
      .Set(0x8000001Du, Cache(2, 1, 8, 64, 64), 1)
      .Set(0x8000001Du, Cache(3, 2, 8, 64, 1024), 2)
      .Set(0x8000001Du, Cache(3, 3, 16, 64, 32768), 3)
      .Set(0x80000006u, {0, 0, 512u << 16, 512u << 18});
  FakeCpu instructionsOnly;  // an instruction cache never counts
  instructionsOnly.Set(0, {4, 0, 0, 0})
      .Set(4, Cache(3, 2, 8, 64, 512), 0)
      .Set(4, Cache(2, 3, 16, 64, 65536), 1);
  FakeCpu leaf4Hidden;  // leaf 4 lies beyond the highest leaf: 0x80000006 answers
  leaf4Hidden.Set(0, {2, 0, 0, 0})
      .Set(4, Cache(3, 3, 16, 64, 65536), 0)
      .Set(0x80000000u, {0x80000006u, 0, 0, 0})
      .Set(0x80000006u, {0, 0, 512u << 16, 32u << 18});
  FakeCpu l2Only;  // 0x80000006 with no L3 reported
  l2Only.Set(0, {1, 0, 0, 0})
      .Set(0x80000000u, {0x80000008u, 0, 0, 0})
      .Set(0x80000006u, {0, 0, 256u << 16, 0});
  FakeCpu none;
  none.Set(0, {1, 0, 0, 0}).Set(0x80000000u, {0x80000004u, 0, 0, 0});
  FakeCpu l1AndL3;  // leaf 4 lists L1 and L3 only; 0x80000006's L2 is not the last level
  l1AndL3.Set(0, {4, 0, 0, 0})
      .Set(4, Cache(1, 1, 8, 64, 64), 0)
      .Set(4, Cache(3, 3, 16, 64, 8192), 1)
      .Set(0x80000000u, {0x80000006u, 0, 0, 0})
      .Set(0x80000006u, {0, 0, 2048u << 16, 0});
  struct Case {
    const char* what;
    const FakeCpu* cpu;
    uint64_t lastLevel;
  };
  const Case cases[] = {
      {"leaf 4", &intel, 24 * MiB},
      {"leaf 0x8000001D before 0x80000006", &amd, 32 * MiB},
      {"an instruction cache never counts", &instructionsOnly, 256 * KiB},
      {"leaf 0x80000006 L3", &leaf4Hidden, 16 * MiB},
      {"leaf 0x80000006 L2", &l2Only, 256 * KiB},
      {"nothing reported", &none, 0},
      {"leaf 4 with L1 and L3 only", &l1AndL3, 8 * MiB},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(decode::LastLevelCacheBytes(*c.cpu), c.lastLevel) << c.what << ": last level";
  }
  EXPECT_FALSE(leaf4Hidden.Asked(4)) << "leaf 4 asked beyond the highest leaf";
  EXPECT_FALSE(none.Asked(0x80000006u)) << "leaf 0x80000006 asked beyond the highest leaf";
}

TEST(Leaves, CoresPerPackageComesFromLeaf4WhenItExists) {
  struct Case {
    uint32_t maxLeaf, leaf4Eax;
    uint32_t expected;
  };
  const Case cases[] = {
      {3, 7u << 26, 1},  // leaf 4 beyond the highest leaf: not asked
      {0, 7u << 26, 1}, {4, 0, 1},
      {4, 7u << 26, 8}, {11, 63u << 26 | 0x03FFFFFF, 64},  // bits 0-25 are other fields
  };
  for (const Case& c : cases) {
    FakeCpu cpu;
    cpu.Set(0, {c.maxLeaf, 0, 0, 0}).Set(4, {c.leaf4Eax, 0, 0, 0}).Set(4, {63u << 26, 0, 0, 0}, 1);
    EXPECT_EQ(decode::CoresPerPackage(cpu), c.expected)
        << "highest leaf " << c.maxLeaf << ", leaf 4 EAX 0x" << std::hex << c.leaf4Eax;
    if (c.maxLeaf < 4) {
      EXPECT_FALSE(cpu.Asked(4)) << "leaf 4 asked with highest leaf " << c.maxLeaf;
    }
  }
}

TEST(Leaves, LongModeNeedsTheExtendedLeaf) {
  struct Case {
    uint32_t maxExtended, edx;
    int32_t expected;
  };
  const Case cases[] = {
      {0x80000000u, 1u << 29, 0},    {0, 1u << 29, 0},           {0x80000001u, 1u << 29, 1},
      {0x80000008u, ~(1u << 29), 0}, {0x80000008u, 1u << 29, 1},
  };
  for (const Case& c : cases) {
    FakeCpu cpu;
    cpu.Set(0x80000000u, {c.maxExtended, 0, 0, 0}).Set(0x80000001u, {0, 0, 0, c.edx});
    EXPECT_EQ(decode::HasLongMode(cpu), c.expected)
        << std::hex << "highest extended leaf 0x" << c.maxExtended << ", EDX 0x" << c.edx;
  }
}

uint32_t Word(const char* four) {
  uint32_t w;
  std::memcpy(&w, four, 4);
  return w;
}

TEST(Leaves, VendorIsReadFromEbxEdxEcx) {
  struct Case {
    const char *ebx, *edx, *ecx;
    int32_t expected;
  };
  const Case cases[] = {
      {"Genu", "ineI", "ntel", 1},
      {"Genu", "ntel", "ineI", 0},  // EBX, ECX, EDX order
      {"Auth", "enti", "cAMD", 0},
      {"Genu", "ineI", "ntem", 0},
  };
  for (const Case& c : cases) {
    FakeCpu cpu;
    cpu.Set(0, {13, Word(c.ebx), Word(c.ecx), Word(c.edx)});
    EXPECT_EQ(decode::VendorMatches(cpu), c.expected) << c.ebx << c.edx << c.ecx;
    EXPECT_EQ(decode::MaxBasicLeaf(cpu), 13u);
  }
}

const char* const kRecordWords[23] = {"family",
                                      "stepping",
                                      "model",
                                      "processor type",
                                      "leaf 1 EDX",
                                      "leaf 2 EAX",
                                      "leaf 2 EDX",
                                      "MMX",
                                      "word 8",
                                      "SSE",
                                      "SSE2",
                                      "several logical processors",
                                      "SSE3",
                                      "long mode",
                                      "SSSE3",
                                      "cores per package",
                                      "SSE4.1",
                                      "SSE4.2",
                                      "extended family",
                                      "extended model",
                                      "MOVBE",
                                      "AVX",
                                      "OSXSAVE"};

void ExpectRecord(const ProcessorRecord& got, const std::array<uint32_t, 23>& expected,
                  const char* what) {
  uint32_t words[23];
  std::memcpy(words, &got, sizeof words);
  for (size_t i = 0; i < 23; ++i) {
    EXPECT_EQ(words[i], expected[i]) << what << ": word " << i << " (" << kRecordWords[i] << ")";
  }
}

TEST(DescribeProcessor, FillsEveryWordButWord8) {
  // Extended family AB, extended model 9, type 2, family C, model 5,
  // stepping 7; the reserved bits 14-15 and 28-31 are set too.
  constexpr uint32_t kSignature = 0xFAB9EC57;
  FakeCpu all;
  all.Set(0, {4, 0, 0, 0})
      .Set(1, {kSignature, 0x00020000, 0xFFFFFFFF, 0xFFFFFFFF})
      .Set(2, {0x665B5001, 0, 0, 0x007A7000})
      .Set(4, {3u << 26, 0, 0, 0})
      .Set(0x80000000u, {0x80000001u, 0, 0, 0})
      .Set(0x80000001u, {0, 0, 0, 1u << 29});
  ProcessorRecord record;
  std::memset(&record, 0xA5, sizeof record);
  EXPECT_EQ(decode::DescribeProcessor(all, &record), 0x665B5001u);
  ExpectRecord(record,
               {0xC, 0x7, 0x5, 0x2, 0xFFFFFFFF, 0x665B5001, 0x007A7000, 1,   0xA5A5A5A5, 1, 1, 1,
                1,   1,   1,   4,   1,          1,          0xAB,       0x9, 1,          1, 1},
               "every feature");

  FakeCpu none;
  none.Set(0, {2, 0, 0, 0}).Set(1, {0x00000F00, 0, 0, 0}).Set(2, {0x1, 0x2, 0x3, 0x4});
  std::memset(&record, 0x5A, sizeof record);
  EXPECT_EQ(decode::DescribeProcessor(none, &record), 0x1u);
  ExpectRecord(record,
               {0xF, 0, 0, 0, 0, 0x1, 0x4, 0, 0x5A5A5A5A, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0},
               "no feature");
}

TEST(DescribeProcessor, AvxWordIgnoresTheSystem) {
  FakeCpu cpu = Leaf1(0, 1u << 28, 0);  // AVX reported, OSXSAVE clear
  ProcessorRecord record{};
  decode::DescribeProcessor(cpu, &record);
  EXPECT_EQ(record.avx, 1u);
  EXPECT_EQ(record.osxsave, 0u);
  EXPECT_EQ(cpu.xcr0Reads(), 0) << "XGETBV ran without OSXSAVE";
}

TEST(LookUpDescriptor, AnswersFromTheTableInItsOwnOrder) {
  const DescriptorEntry l2First[] = {{0x7D, 70}, {0x2C, 20}, {0, 0}};
  const DescriptorEntry l1First[] = {{0x2C, 20}, {0x7D, 70}, {0, 0}};
  const DescriptorEntry emptyFirst[] = {{0, 5}, {0x2C, 20}, {0, 0}};
  const DescriptorEntry highBytes[] = {{0xFFFFFF2C, 21}, {0, 0}};
  const DescriptorEntry countByte[] = {{0x01, 1}, {0, 0}};
  const DescriptorEntry none[] = {{0x49, 49}, {0x0D, 13}, {0, 0}};
  const DescriptorEntry sign[] = {{0x80, 128}, {0x7E, 126}, {0, 0}};
  struct Case {
    const char* what;
    CpuidResult leaf2;
    const DescriptorEntry* table;
    int32_t expected;
  };
  const Case cases[] = {
      {"table order decides", {0x2C000001, 0x0000007D, 0, 0}, l2First, 70},
      {"table order decides, swapped", {0x2C000001, 0x0000007D, 0, 0}, l1First, 20},
      {"descriptor in EDX", {0x00000001, 0, 0, 0x7D000000}, l1First, 70},
      {"first code 0 ends the table", {0x2C000001, 0, 0, 0}, emptyFirst, -1},
      {"only the code's low byte counts", {0x002C0001, 0, 0, 0}, highBytes, 21},
      {"EAX byte 0 is the count, not a descriptor", {0x2C000001, 0, 0, 0}, countByte, -1},
      {"no match", {0x2C000001, 0x0000007D, 0, 0}, none, -1},
      {"count 2", {0x2C000002, 0, 0, 0}, l1First, -1},
      {"count 0", {0x2C000000, 0, 0, 0}, l1First, -1},
      {"bit 31 voids a register", {0x00000001, 0x8000007E, 0, 0}, sign, -1},
      {"bit 31 voids EAX", {0x80002C01, 0x0000007D, 0, 0}, l1First, 70},
      {"every register void or zero", {0x807D2C01, 0, 0x8000002C, 0}, l1First, -1},
  };
  for (const Case& c : cases) {
    FakeCpu cpu;
    cpu.Set(2, c.leaf2);
    EXPECT_EQ(decode::LookUpDescriptor(cpu, c.table), c.expected) << c.what;
  }
}

TEST(Flags, CpuidExistsWhenTheIdBitMoves) {
  EXPECT_EQ(decode::CpuidSupported(0x00000202, 0x00200202), 1);
  EXPECT_EQ(decode::CpuidSupported(0x00200202, 0x00000202), 1);
  EXPECT_EQ(decode::CpuidSupported(0x00000202, 0x00000202), 0) << "ID bit stuck";
  EXPECT_EQ(decode::CpuidSupported(0x00000202, 0xFFDFFFFF), 0) << "only bit 21 counts";
}

TEST(Fxsave, DenormalsAreZeroIsBit6OfTheMxcsrMask) {
  struct Case {
    const char* what;
    uint32_t mask, mxcsr;
    int32_t expected;
  };
  const Case cases[] = {
      {"full mask", 0x0000FFFF, 0, 1},
      {"mask without bit 6", 0x0000FFBF, 0xFFFF, 0},
      {"mask never written", 0, 0x1FC0, 0},
      {"only bit 6", 0x40, 0, 1},
  };
  for (const Case& c : cases) {
    uint8_t area[512] = {};
    std::memcpy(area + 24, &c.mxcsr, 4);
    std::memcpy(area + 28, &c.mask, 4);
    EXPECT_EQ(decode::DenormalsAreZero(area), c.expected) << c.what;
  }
}

}  // namespace
#endif
