#include "imaging/architecture.h"
#if VX_X86
#include "imaging/x86/cpu_decode.h"

#include <cstring>

namespace decode {
namespace {

int32_t Bit(uint32_t value, unsigned bit) { return static_cast<int32_t>((value >> bit) & 1u); }

CpuidResult Leaf1(const CpuidSource& cpu) { return cpu.Cpuid(1, 0); }

constexpr uint32_t kIdFlag = 1u << 21;

}  // namespace

int32_t CpuidSupported(uint32_t flagsBefore, uint32_t flagsAfterToggle) {
  return ((flagsBefore ^ flagsAfterToggle) & kIdFlag) != 0 ? 1 : 0;
}

uint32_t MaxBasicLeaf(const CpuidSource& cpu) { return cpu.Cpuid(0, 0).eax; }
int32_t HasTsc(const CpuidSource& cpu) { return Bit(Leaf1(cpu).edx, 4); }
int32_t HasMmx(const CpuidSource& cpu) { return Bit(Leaf1(cpu).edx, 23); }
int32_t HasSse(const CpuidSource& cpu) { return Bit(Leaf1(cpu).edx, 25); }
int32_t HasSse2(const CpuidSource& cpu) { return Bit(Leaf1(cpu).edx, 26); }

int32_t HasSeveralLogicalProcessors(const CpuidSource& cpu) {
  const CpuidResult r = Leaf1(cpu);
  const uint32_t logicalCount = (r.ebx >> 16) & 0xFFu;
  return Bit(r.edx, 28) != 0 && logicalCount > 1 ? 1 : 0;
}

int32_t HasSse3(const CpuidSource& cpu) { return Bit(Leaf1(cpu).ecx, 0); }
int32_t HasSsse3(const CpuidSource& cpu) { return Bit(Leaf1(cpu).ecx, 9); }
int32_t HasSse41(const CpuidSource& cpu) { return Bit(Leaf1(cpu).ecx, 19); }
int32_t HasSse42(const CpuidSource& cpu) { return Bit(Leaf1(cpu).ecx, 20); }
int32_t HasMovbe(const CpuidSource& cpu) { return Bit(Leaf1(cpu).ecx, 22); }

int32_t AvxUsable(const CpuidSource& cpu) {
  const uint32_t ecx = Leaf1(cpu).ecx;
  // XGETBV faults unless the system has set OSXSAVE: test that bit first.
  if (Bit(ecx, 27) == 0 || Bit(ecx, 28) == 0) return 0;
  const uint64_t sseAndAvxState = 0x6;
  return (cpu.ReadXcr0() & sseAndAvxState) == sseAndAvxState ? 1 : 0;
}

int32_t HasAvx2(const CpuidSource& cpu) {
  if (MaxBasicLeaf(cpu) < 7) return 0;
  return Bit(cpu.Cpuid(7, 0).ebx, 5);
}

int32_t Avx2Usable(const CpuidSource& cpu) {
  return AvxUsable(cpu) != 0 && HasAvx2(cpu) != 0 ? 1 : 0;
}

namespace {

struct CacheFound {
  uint32_t level = 0;
  uint64_t bytes = 0;
};

// Leaves 4 and 0x8000001D share a layout: one sub-leaf per cache, type in
// EAX bits 0-4 (0: no more caches, 2: instructions only), level in bits 5-7,
// the geometry in EBX and ECX.
// The largest data or unified cache of the highest level.
CacheFound ScanCacheLeaf(const CpuidSource& cpu, uint32_t leaf) {
  CacheFound found;
  for (uint32_t sub = 0; sub < 16; ++sub) {
    const CpuidResult r = cpu.Cpuid(leaf, sub);
    const uint32_t type = r.eax & 0x1Fu;
    if (type == 0) break;
    if (type == 2) continue;
    const uint32_t level = (r.eax >> 5) & 0x7u;
    const uint64_t ways = ((r.ebx >> 22) & 0x3FFu) + 1;
    const uint64_t partitions = ((r.ebx >> 12) & 0x3FFu) + 1;
    const uint64_t lineBytes = (r.ebx & 0xFFFu) + 1;
    const uint64_t sets = uint64_t{r.ecx} + 1;
    const uint64_t bytes = ways * partitions * lineBytes * sets;
    if (level > found.level || (level == found.level && bytes > found.bytes)) {
      found.level = level;
      found.bytes = bytes;
    }
  }
  return found;
}

// Leaf 4, else 0x8000001D; 0 when neither reports such a cache.
uint64_t DeterministicCacheBytes(const CpuidSource& cpu) {
  if (MaxBasicLeaf(cpu) >= 4) {
    const CacheFound found = ScanCacheLeaf(cpu, 4);
    if (found.bytes != 0) return found.bytes;
  }
  if (cpu.Cpuid(0x80000000u, 0).eax >= 0x8000001Du) {
    return ScanCacheLeaf(cpu, 0x8000001Du).bytes;
  }
  return 0;
}

}  // namespace

uint64_t LastLevelCacheBytes(const CpuidSource& cpu) {
  const uint64_t bytes = DeterministicCacheBytes(cpu);
  if (bytes != 0) return bytes;
  if (cpu.Cpuid(0x80000000u, 0).eax >= 0x80000006u) {
    const CpuidResult r = cpu.Cpuid(0x80000006u, 0);
    const uint64_t l3 = uint64_t{r.edx >> 18} * (512u << 10);  // in 512 KiB units
    const uint64_t l2 = uint64_t{r.ecx >> 16} << 10;           // in KiB
    return l3 != 0 ? l3 : l2;
  }
  return 0;
}

uint32_t CoresPerPackage(const CpuidSource& cpu) {
  if (MaxBasicLeaf(cpu) < 4) return 1;
  return (cpu.Cpuid(4, 0).eax >> 26) + 1;
}

int32_t HasLongMode(const CpuidSource& cpu) {
  if (cpu.Cpuid(0x80000000u, 0).eax < 0x80000001u) return 0;
  return Bit(cpu.Cpuid(0x80000001u, 0).edx, 29);
}

int32_t VendorMatches(const CpuidSource& cpu) {
  const CpuidResult r = cpu.Cpuid(0, 0);
  char vendor[12];
  std::memcpy(vendor, &r.ebx, 4);
  std::memcpy(vendor + 4, &r.edx, 4);
  std::memcpy(vendor + 8, &r.ecx, 4);
  return std::memcmp(vendor, "GenuineIntel", sizeof vendor) == 0 ? 1 : 0;
}

uint32_t DescribeProcessor(const CpuidSource& cpu, ProcessorRecord* record) {
  const CpuidResult leaf1 = Leaf1(cpu);
  const CpuidResult leaf2 = cpu.Cpuid(2, 0);
  const uint32_t signature = leaf1.eax;
  record->family = (signature >> 8) & 0xFu;
  record->stepping = signature & 0xFu;
  record->model = (signature >> 4) & 0xFu;
  record->processorType = (signature >> 12) & 0x3u;
  record->featureFlags = leaf1.edx;
  record->leaf2Eax = leaf2.eax;
  record->leaf2Edx = leaf2.edx;
  record->mmx = static_cast<uint32_t>(HasMmx(cpu));
  record->sse = static_cast<uint32_t>(HasSse(cpu));
  record->sse2 = static_cast<uint32_t>(HasSse2(cpu));
  record->severalLogicalProcessors = static_cast<uint32_t>(HasSeveralLogicalProcessors(cpu));
  record->sse3 = static_cast<uint32_t>(HasSse3(cpu));
  record->longMode = static_cast<uint32_t>(HasLongMode(cpu));
  record->ssse3 = static_cast<uint32_t>(HasSsse3(cpu));
  record->coresPerPackage = CoresPerPackage(cpu);
  record->sse41 = static_cast<uint32_t>(HasSse41(cpu));
  record->sse42 = static_cast<uint32_t>(HasSse42(cpu));
  record->extendedFamily = (signature >> 20) & 0xFFu;
  record->extendedModel = (signature >> 16) & 0xFu;
  record->movbe = static_cast<uint32_t>(HasMovbe(cpu));
  record->avx = static_cast<uint32_t>(Bit(leaf1.ecx, 28));
  record->osxsave = static_cast<uint32_t>(Bit(leaf1.ecx, 27));
  return leaf2.eax;
}

int32_t LookUpDescriptor(const CpuidSource& cpu, const DescriptorEntry* table) {
  const CpuidResult leaf2 = cpu.Cpuid(2, 0);
  // The low byte of EAX says how many runs of leaf 2 give every descriptor.
  if ((leaf2.eax & 0xFFu) != 1) return -1;
  const uint32_t registers[4] = {leaf2.eax, leaf2.ebx, leaf2.ecx, leaf2.edx};
  uint8_t descriptors[15];
  size_t count = 0;
  for (size_t i = 0; i < 4; ++i) {
    // Bit 31 set: the register holds no valid descriptor.
    const uint32_t value = (registers[i] & 0x80000000u) != 0 ? 0 : registers[i];
    if (value == 0) continue;
    for (unsigned byte = i == 0 ? 1 : 0; byte < 4; ++byte) {
      descriptors[count++] = static_cast<uint8_t>(value >> (8 * byte));
    }
  }
  if (count == 0) return -1;
  for (const DescriptorEntry* entry = table; entry->code != 0; ++entry) {
    const uint8_t code = static_cast<uint8_t>(entry->code);
    for (size_t i = 0; i < count; ++i) {
      if (descriptors[i] == code) return entry->value;
    }
  }
  return -1;
}

int32_t DenormalsAreZero(const uint8_t (&fxsaveArea)[512]) {
  uint32_t mxcsrMask;
  std::memcpy(&mxcsrMask, fxsaveArea + 28, sizeof mxcsrMask);
  return Bit(mxcsrMask, 6);
}

}  // namespace decode
#endif
