// The variant dispatch behind AndConstC3.
#pragma once

#include "and_const.h"

// Index into AndConstC3Variants, 0 to 6; read on every AndConstC3 call.
// Written once, by SelectVariant at attach.
extern int32_t VariantIndex;

// Portable, SSE2, then SSE3 five times, then null.
extern const AndConstC3Form AndConstC3Variants[8];

// The fastest variant whose instructions the processor has: 2 with SSE2
// and SSE3, 1 with SSE2 alone, 0 otherwise.
int32_t VariantFor(bool hasSse2, bool hasSse3);

// Sets VariantIndex from the processor probes. Called once, when the
// library is attached, before anything else can run.
void SelectVariant();
