// The variant dispatch behind AndConstC3.
#pragma once

#include <array>

#include "imaging/and_const.h"
#include "imaging/form_table.h"

// Index into AndConstC3Variants; read on every AndConstC3 call. Written by
// SelectVariant only.
extern int32_t VariantIndex;

// Each form's three-byte entry, as many times as its row of kForms says, in
// the table's order (on x86: 0 portable, 1 SSE2, 2 to 6 SSE3, then the
// others); then null.
extern const std::array<AndConstC3Entry, kVariantCount + 1> AndConstC3Variants;

// Sets VariantIndex: the form the environment switch names (see
// form_choice.h) if this processor can run it, else the fastest one it can.
// Called when the library is attached, before anything else can run.
void SelectVariant();
