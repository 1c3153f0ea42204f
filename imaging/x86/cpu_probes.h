// Processor probes: CPUID-based feature tests and descriptions of the
// processor running the code. Only CpuidSupported tests that CPUID exists;
// the others run their instructions unguarded, except XGETBV.
#pragma once

#include <cstdint>

#include "imaging/x86/cpu_decode.h"

int32_t CpuidSupported();
uint32_t MaxBasicLeaf();
int32_t HasTsc();
int32_t HasMmx();
int32_t HasSse();
int32_t HasSse2();
int32_t HasSeveralLogicalProcessors();
int32_t HasSse3();
int32_t HasSsse3();
int32_t HasSse41();
int32_t HasSse42();
int32_t HasMovbe();
int32_t AvxUsable();
int32_t HasAvx2();
int32_t Avx2Usable();
uint64_t LastLevelCacheBytes();
uint32_t CoresPerPackage();
int32_t HasLongMode();
int32_t VendorMatches();
uint64_t ReadTimeStamp();
int32_t HasDenormalsAreZero();

// Runs CPUID with leaf and sub-leaf, stores EAX, EBX, ECX, EDX in that order
// and returns EAX.
uint32_t QueryCpuid(uint32_t registers[4], uint32_t leaf, uint32_t subLeaf);
// Fills every word but word 8; returns EAX of leaf 2.
uint32_t DescribeProcessor(ProcessorRecord* record);
// The value of the first entry whose code matches one of the leaf 2
// descriptors, or -1.
int32_t LookUpDescriptor(const DescriptorEntry* table);

// The processor behind the probes, for the decoders.
const CpuidSource& ThisProcessor();
