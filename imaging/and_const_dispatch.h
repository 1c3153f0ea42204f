// The variant dispatch behind AndConstC3.
#pragma once

#include "and_const.h"

// Index into AndConstC3Variants, 0 to 6; read on every AndConstC3 call.
extern int32_t VariantIndex;

// Portable, SSE2, then SSE3 five times, then null.
extern const AndConstC3Form AndConstC3Variants[8];
