// The forms of the AND primitives, listed once. A form is one body of the
// primitives (portable, SSE2, NEON, ...) with its one-, three- and four-byte
// entries; a variant is an index into AndConstC3Variants, the dispatch table
// behind AndConstC3, whose entry is a form's three-byte entry. The dispatch
// table, the selection, the switch, the tests, the fuzzer and the benchmarks
// all take the forms from here: a form is its folder under imaging/ and its
// row below (docs/forms.md).
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/and_const.h"
#include "imaging/architecture.h"
#if VX_X86
#include "imaging/avx2/and_const_avx2.h"
#include "imaging/sse2/and_const_sse2.h"
#include "imaging/sse3/and_const_sse3.h"
#endif
#if VX_AARCH64
#include "imaging/neon/and_const_neon.h"
#endif

// What a form needs from the processor (and, for AVX2, its operating
// system). Advanced SIMD is part of every AArch64 processor: NEON needs
// nothing.
enum class Needs : uint8_t { Nothing, Sse2, Sse3, Avx2 };

struct FormEntry {
  const char* name;  // as VEXELCHROMA_FORM spells it (any letter case)
  Needs needs;
  AndConstC3Entry c3;
  AndConstC1Entry c1;
  AndConstC4Entry c4;  // null: the form has no four-byte entry
  // Entries of the dispatch table that hold c3, from the form's variant on.
  int32_t variants;
  // Of the forms a processor runs, the selection takes the one of highest
  // rank; 0: never selected, only forced.
  int32_t rank;
  // Whether its stores depend on the image's size (non-temporal past a
  // threshold).
  bool storesBySize;
};

// In variant order. On x86 the first three rows give the dispatch table its
// seven fixed entries: 0 portable, 1 SSE2, 2 to 6 SSE3.
inline constexpr FormEntry kForms[] = {
    // name, needs, three-, one- and four-byte entries, variants, rank, stores by size
    {"portable", Needs::Nothing, AndConstC3Portable, AndConstC1Portable, AndConstC4Portable, 1, 1,
     false},
#if VX_X86
    {"sse2", Needs::Sse2, AndConstC3Sse2, AndConstC1Sse2, AndConstC4Sse2, 1, 0, false},
    {"sse3", Needs::Sse3, AndConstC3Sse3, AndConstC1Sse3, nullptr, 5, 0, false},
    {"avx2", Needs::Avx2, AndConstC3Avx2, AndConstC1Avx2, AndConstC4Avx2, 1, 3, true},
    {"avx2-cached", Needs::Avx2, AndConstC3Avx2Cached, AndConstC1Avx2Cached, AndConstC4Avx2Cached,
     1, 0, false},
    {"avx2-streamed", Needs::Avx2, AndConstC3Avx2Streamed, AndConstC1Avx2Streamed,
     AndConstC4Avx2Streamed, 1, 0, false},
    {"sse2-sized", Needs::Sse2, AndConstC3Sse2Sized, AndConstC1Sse2Sized, AndConstC4Sse2Sized, 1, 2,
     true},
    {"sse2-cached", Needs::Sse2, AndConstC3Sse2Cached, AndConstC1Sse2Cached, AndConstC4Sse2Cached,
     1, 0, false},
    {"sse2-streamed", Needs::Sse2, AndConstC3Sse2Streamed, AndConstC1Sse2Streamed,
     AndConstC4Sse2Streamed, 1, 0, false},
#endif
#if VX_AARCH64
    {"neon", Needs::Nothing, AndConstC3Neon, AndConstC1Neon, AndConstC4Neon, 1, 2, false},
#endif
};
inline constexpr size_t kFormCount = sizeof kForms / sizeof kForms[0];

// The first variant of kForms[index].
constexpr int32_t FirstVariantOf(size_t index) {
  int32_t variant = 0;
  for (size_t i = 0; i < index; ++i) variant += kForms[i].variants;
  return variant;
}

// Entries of the dispatch table before its null end.
inline constexpr int32_t kVariantCount = FirstVariantOf(kFormCount);

// The form whose three-byte entry a variant holds, or null.
constexpr const FormEntry* FormOfVariant(int32_t variant) {
  for (size_t i = 0; i < kFormCount; ++i) {
    const int32_t first = FirstVariantOf(i);
    if (variant >= first && variant < first + kForms[i].variants) return &kForms[i];
  }
  return nullptr;
}

// The first variant of the form of this name (exact spelling), or -1: for
// code that names a form, so that the table stays the one place with its
// number.
constexpr int32_t VariantOfForm(const char* name) {
  for (size_t i = 0; i < kFormCount; ++i) {
    const char* a = kForms[i].name;
    const char* b = name;
    while (*a != '\0' && *a == *b) ++a, ++b;
    if (*a == *b) return FirstVariantOf(i);
  }
  return -1;
}

#if VX_X86
static_assert(
    VariantOfForm("portable") == 0 && VariantOfForm("sse2") == 1 && VariantOfForm("sse3") == 2 &&
        FormOfVariant(6) == FormOfVariant(2),
    "the dispatch table's first seven entries are fixed: 0 portable, 1 SSE2, 2 to 6 SSE3");
#endif
