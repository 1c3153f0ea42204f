// Which form of a primitive runs on this processor, and the switch that
// forces one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "and_const.h"

// What the forms need from the processor and its operating system.
struct ProcessorFeatures {
  bool sse2;
  bool sse3;
  bool avx2;  // AVX2, and the system saves the YMM state
};

// From the probes; all false on a processor without CPUID.
ProcessorFeatures ThisProcessorFeatures();

// The fastest four-byte form whose instructions this processor (and its
// operating system) supports. Runs CPUID: call it once and keep the answer,
// e.g. when a plug-in is initialised.
AndConstC4Form BestAndConstC4Form();
AndConstC4Form BestAndConstC4FormFor(const ProcessorFeatures& features);

// Indices of AndConstC3Variants beyond the seven SSE-era entries.
enum : int32_t {
  kVariantAvx2 = 7,          // AVX2, non-temporal stores for large images
  kVariantAvx2Cached = 8,    // AVX2, ordinary stores
  kVariantAvx2Streamed = 9,  // AVX2, non-temporal stores
  kVariantCount = 10,
};

// The environment variable that forces a variant, read when the library is
// attached, and the names it takes: "portable", "sse2", "sse3", "avx2",
// "avx2-cached", "avx2-streamed" (any letter case).
constexpr const char kFormVariable[] = "VEXELCHROMA_FORM";

// The variant a name stands for, or -1.
int32_t VariantNamed(const char* name);
// The name of a variant; variants 3 to 6 are "sse3".
const char* VariantName(int32_t variant);
bool VariantRuns(int32_t variant, const ProcessorFeatures& features);

// The fastest variant the features allow.
int32_t VariantFor(const ProcessorFeatures& features);

// `forced` (may be null) when it names a variant the features allow, else the
// fastest one: a forced form the processor cannot run is never chosen.
int32_t ChooseVariant(const char* forced, const ProcessorFeatures& features);

// Copies the switch's value into `out` (zero-terminated) and returns true;
// false when it is unset or longer than `size` - 1 characters.
bool ReadFormSwitch(char* out, size_t size);
