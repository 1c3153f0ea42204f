// The variant dispatch behind AndConstC3.
#pragma once

#include "imaging/and_const.h"

// Index into AndConstC3Variants; read on every AndConstC3 call. Written by
// SelectVariant only.
extern int32_t VariantIndex;

// 0 portable, 1 SSE2, 2 to 6 SSE3; from 7 on the forms of form_table.h
// (kVariantAvx2 ...); then null.
extern const AndConstC3Form AndConstC3Variants[14];

// Sets VariantIndex: the form the environment switch names (see
// form_choice.h) if this processor can run it, else the fastest one it can.
// Called when the library is attached, before anything else can run.
void SelectVariant();
