// The forms of the AND primitives, listed once. A form is one body of the
// primitives (portable, SSE2, ...) with its one-, three- and four-byte
// entries; a variant is an index into AndConstC3Variants, the dispatch table
// behind AndConstC3, whose entry is a form's three-byte entry. Selection,
// tests, the fuzzer and the benchmarks all take the forms from here.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/and_const.h"

// What a form needs from the processor (and, for AVX2, its operating system).
enum class Needs : uint8_t { Nothing, Sse2, Sse3, Avx2 };

// Variants beyond the seven SSE-era entries (0 portable, 1 SSE2, 2 to 6 SSE3).
enum : int32_t {
  kVariantAvx2 = 7,           // AVX2, stores picked by the image's size
  kVariantAvx2Cached = 8,     // AVX2, ordinary stores
  kVariantAvx2Streamed = 9,   // AVX2, non-temporal stores
  kVariantSse2Sized = 10,     // SSE2, rows joined, stores picked by the image's size
  kVariantSse2Cached = 11,    // SSE2, rows joined, ordinary stores
  kVariantSse2Streamed = 12,  // SSE2, rows joined, non-temporal stores
  kVariantCount = 13,
};

struct FormEntry {
  const char* name;  // as VEXELCHROMA_FORM spells it (any letter case)
  int32_t variant;   // its three-byte entry is AndConstC3Variants[variant]
  Needs needs;
  AndConstC1Form c1;
  AndConstC4Form c4;  // null: the form has no four-byte entry
};

// Code that ends up in the plug-in reads only the names, variants and needs
// (form_choice.cpp copies them at compile time), so that the entries listed
// here for the tests stay out of it.
inline constexpr FormEntry kForms[] = {
    {"portable", 0, Needs::Nothing, AndConstC1Portable, AndConstC4Portable},
    {"sse2", 1, Needs::Sse2, AndConstC1Sse2, AndConstC4Sse2},
    {"sse3", 2, Needs::Sse3, AndConstC1Sse3, nullptr},
    {"avx2", kVariantAvx2, Needs::Avx2, AndConstC1Avx2, AndConstC4Avx2},
    {"avx2-cached", kVariantAvx2Cached, Needs::Avx2, AndConstC1Avx2Cached, AndConstC4Avx2Cached},
    {"avx2-streamed", kVariantAvx2Streamed, Needs::Avx2, AndConstC1Avx2Streamed,
     AndConstC4Avx2Streamed},
    {"sse2-sized", kVariantSse2Sized, Needs::Sse2, AndConstC1Sse2Sized, AndConstC4Sse2Sized},
    {"sse2-cached", kVariantSse2Cached, Needs::Sse2, AndConstC1Sse2Cached, AndConstC4Sse2Cached},
    {"sse2-streamed", kVariantSse2Streamed, Needs::Sse2, AndConstC1Sse2Streamed,
     AndConstC4Sse2Streamed},
};
inline constexpr size_t kFormCount = sizeof kForms / sizeof kForms[0];

// The variants 3 to 6 hold the SSE3 form's entry, as variant 2 does.
constexpr int32_t NamedVariantOf(int32_t variant) {
  return variant >= 3 && variant <= 6 ? 2 : variant;
}

// The form whose three-byte entry a variant holds, or null.
constexpr const FormEntry* FormOfVariant(int32_t variant) {
  const int32_t named = NamedVariantOf(variant);
  for (const FormEntry& form : kForms) {
    if (form.variant == named) return &form;
  }
  return nullptr;
}
