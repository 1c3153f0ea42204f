// The selection and the switch, against tables of what each kind of
// processor must get.
#include <gtest/gtest.h>

#include <string>

#include "imaging/and_const_dispatch.h"
#include "imaging/architecture.h"
#include "imaging/form_choice.h"
#include "imaging/form_table.h"
#include "tests/imaging/forced_form.h"
#if VX_X86
#include <cpuid.h>

#include "imaging/x86/cpu_probes.h"
#endif

namespace {

std::string Describe(const ProcessorFeatures& f) {
  return std::string("SSE2 ") + (f.sse2 ? "1" : "0") + ", SSE3 " + (f.sse3 ? "1" : "0") +
         ", AVX2 " + (f.avx2 ? "1" : "0");
}

bool Same(const ProcessorFeatures& a, const ProcessorFeatures& b) {
  return a.sse2 == b.sse2 && a.sse3 == b.sse3 && a.avx2 == b.avx2;
}

constexpr ProcessorFeatures kNone{false, false, false};

// The form each kind of processor gets, one row per kind the selection tells
// apart.
struct Selection {
  const char* what;
  ProcessorFeatures features;
  const char* form;
};

#if VX_X86
constexpr ProcessorFeatures kSse2{true, false, false};
constexpr ProcessorFeatures kSse3{true, true, false};
constexpr ProcessorFeatures kAvx2{true, true, true};

const Selection kSelections[] = {
    {"nothing", kNone, "portable"}, {"SSE3 without SSE2", {false, true, false}, "portable"},
    {"SSE2", kSse2, "sse2-sized"},  {"SSE2 and SSE3", kSse3, "sse2-sized"},
    {"AVX2", kAvx2, "avx2"},
};

// What the probes say of this processor, read with the compiler's CPUID.
ProcessorFeatures ThisProcessorByReference() {
  unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
  if (__get_cpuid(1, &eax, &ebx, &ecx, &edx) == 0) return kNone;
  return {(edx >> 26 & 1u) != 0, (ecx & 1u) != 0, Avx2Usable() == 1};
}

// A forced form runs only where the processor can run it; anything else
// keeps the normal choice.
struct Forcing {
  const char* forced;
  ProcessorFeatures features;
  const char* form;
};
const Forcing kForcings[] = {
    {nullptr, kAvx2, "avx2"},
    {"", kAvx2, "avx2"},
    {"portable", kAvx2, "portable"},
    {"portable", kNone, "portable"},
    {"sse2", kAvx2, "sse2"},
    {"SSE3", kAvx2, "sse3"},
    {"sse3", kSse2, "sse2-sized"},
    {"avx2", kSse3, "sse2-sized"},
    {"sse2-sized", kAvx2, "sse2-sized"},
    {"SSE2-Cached", kSse2, "sse2-cached"},
    {"sse2-streamed", kSse3, "sse2-streamed"},
    {"sse2-streamed", kNone, "portable"},
    {"avx2-cached", kAvx2, "avx2-cached"},
    {"Avx2-Streamed", kAvx2, "avx2-streamed"},
    {"avx2-streamed", kSse2, "sse2-sized"},
    {"avx2", kNone, "portable"},
    {"neon", kAvx2, "avx2"},
    {"sse", kAvx2, "avx2"},
    {"avx2 ", kAvx2, "avx2"},
    {"avx2-cachedx", kSse3, "sse2-sized"},
    {"7", kAvx2, "avx2"},
};
#elif VX_AARCH64
const Selection kSelections[] = {
    {"any AArch64 processor", kNone, "neon"},
};

ProcessorFeatures ThisProcessorByReference() { return kNone; }

struct Forcing {
  const char* forced;
  ProcessorFeatures features;
  const char* form;
};
const Forcing kForcings[] = {
    {nullptr, kNone, "neon"}, {"", kNone, "neon"},      {"portable", kNone, "portable"},
    {"NEON", kNone, "neon"},  {"neon ", kNone, "neon"}, {"sse2", kNone, "neon"},
    {"avx2", kNone, "neon"},  {"1", kNone, "neon"},
};
#endif

TEST(Variant, FastestTheFeaturesAllow) {
  for (const Selection& s : kSelections) {
    EXPECT_STREQ(VariantName(VariantFor(s.features)), s.form) << s.what;
  }
}

TEST(Variant, ForcedOnlyWhereItRuns) {
  for (const Forcing& c : kForcings) {
    EXPECT_STREQ(VariantName(ChooseVariant(c.forced, c.features)), c.form)
        << "forced \"" << (c.forced ? c.forced : "(none)") << "\" with " << Describe(c.features);
  }
}

TEST(Variant, NamesRoundTrip) {
  for (int32_t v = 0; v < kVariantCount; ++v) {
    const int32_t named = VariantNamed(VariantName(v));
    ASSERT_GE(named, 0) << "variant " << v << " has no name";
    EXPECT_EQ(AndConstC3Variants[static_cast<size_t>(named)],
              AndConstC3Variants[static_cast<size_t>(v)])
        << "variant " << v;
  }
  EXPECT_EQ(AndConstC3Variants[static_cast<size_t>(kVariantCount)], nullptr) << "the table's end";
  EXPECT_EQ(VariantNamed(nullptr), -1);
}

// The attach's selection on this processor is its row of kSelections.
TEST(Variant, SelectedForThisProcessor) {
  const ProcessorFeatures features = ThisProcessorByReference();
  const Selection* row = nullptr;
  for (const Selection& s : kSelections) {
    if (Same(s.features, features)) row = &s;
  }
  ASSERT_NE(row, nullptr) << "no row of the table for " << Describe(features);
  const ForcedForm none("");
  EXPECT_STREQ(VariantName(VariantIndex), row->form) << row->what;
}

TEST(FourBytes, BestFormTheFeaturesAllow) {
  for (const Selection& s : kSelections) {
    EXPECT_EQ(BestAndConstC4FormFor(s.features), FormOfVariant(VariantNamed(s.form))->c4)
        << s.what << ": expected the four-byte entry of " << s.form;
  }
  EXPECT_EQ(BestAndConstC4Form(), BestAndConstC4FormFor(ThisProcessorFeatures()));
}

// What the frei0r plug-in takes at f0r_init: the switched form where this
// processor runs it and it has a four-byte entry, else the best one.
TEST(FourBytes, SwitchedFormWhereItRuns) {
  for (const FormEntry& form : kForms) {
    const ForcedForm forced(form.name);
    const AndConstC4Entry expected =
        forced.taken() && form.c4 != nullptr ? form.c4 : BestAndConstC4Form();
    EXPECT_EQ(SwitchedAndConstC4Form(), expected) << "switch " << form.name;
  }
  const ForcedForm unknown("no-such-form");
  EXPECT_EQ(SwitchedAndConstC4Form(), BestAndConstC4Form()) << "switch no-such-form";
}

}  // namespace
