// Which form of a primitive runs on this processor, and the switch that
// forces one.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/and_const.h"
#include "imaging/form_table.h"

// What the forms need from the processor and its operating system.
struct ProcessorFeatures {
  bool sse2;
  bool sse3;
  bool avx2;  // AVX2, and the system saves the YMM state
};

// From the probes on x86, all false on a processor without CPUID; all false
// elsewhere, where no form needs more than the base architecture.
ProcessorFeatures ThisProcessorFeatures();

// Works out at this call what the forms would otherwise work out in the first frame
// (on x86, the image size past which stores go around the cache). Runs
// CPUID.
void PrepareForms();

// The four-byte entry of the form VariantFor chooses. Runs CPUID: call it
// once and keep the answer, e.g. when a plug-in is initialised.
AndConstC4Entry BestAndConstC4Form();
AndConstC4Entry BestAndConstC4FormFor(const ProcessorFeatures& features);
// The four-byte entry of the form the switch forces, when the processor runs
// it and it has one; else BestAndConstC4Form(). Runs CPUID, like it.
AndConstC4Entry SwitchedAndConstC4Form();

// The environment variable that forces a form, read when the library is
// attached; it takes the names of kForms.
constexpr const char kFormVariable[] = "VEXELCHROMA_FORM";

// Whether a processor with these features runs a form with these needs.
bool Provides(const ProcessorFeatures& features, Needs needs);

// The first variant of the form a name stands for in any letter case, or -1.
int32_t VariantNamed(const char* name);
// The name of a variant's form (on x86, variants 2 to 6: "sse3"), or "?".
const char* VariantName(int32_t variant);
bool VariantRuns(int32_t variant, const ProcessorFeatures& features);

// The first variant of the form of highest rank (kForms) that the features
// allow.
int32_t VariantFor(const ProcessorFeatures& features);

// `forced` (may be null) when it names a variant the features allow, else the
// fastest one: a forced form the processor cannot run is never chosen.
int32_t ChooseVariant(const char* forced, const ProcessorFeatures& features);

// Copies the switch's value into `out` (zero-terminated) and returns true;
// false when it is unset or longer than `size` - 1 characters.
bool ReadFormSwitch(char* out, size_t size);
