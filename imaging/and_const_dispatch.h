// The variant dispatch behind AndConstC3.
#pragma once

#include "and_const.h"

// Index into AndConstC3Variants; read on every AndConstC3 call. Written by
// SelectVariant only.
extern int32_t VariantIndex;

// 0 portable, 1 SSE2, 2 to 6 SSE3; 7 AVX2 (non-temporal stores for large
// images), 8 AVX2 with ordinary stores, 9 AVX2 with non-temporal stores;
// then null.
extern const AndConstC3Form AndConstC3Variants[11];

// Sets VariantIndex: the form the environment switch names (see
// form_choice.h) if this processor can run it, else the fastest one it can.
// Called when the library is attached, before anything else can run.
void SelectVariant();
