// The forms of kForms as test parameters, and the layouts the tests run
// them on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "and_const.h"
#include "form_table.h"
#include "tests/support/random_bytes.h"

// A form over pixels of three or four bytes; both share one signature.
struct PixelForm {
  std::string name;
  AndConstC3Form run;
  Needs needs;
  int32_t pixelBytes;
  // For AndConstC3 itself: the form to force while it runs (ForcedForm).
  const char* forcedForm = nullptr;
};

struct C1Form {
  std::string name;
  AndConstC1Form run;
  Needs needs;
};

// Every entry of the dispatch table, and AndConstC3 with each form that the
// switch can force.
const std::vector<PixelForm>& AllC3Forms();
// Every four-byte entry, and the one BestAndConstC4Form gives here.
const std::vector<PixelForm>& AllC4Forms();
const std::vector<C1Form>& AllC1Forms();

bool ProcessorHas(Needs needs);

// Start offsets worth sweeping: every one modulo the form's widest vector.
inline size_t OffsetsFor(Needs needs) { return needs == Needs::Avx2 ? 32 : 16; }

// Test names and messages show a form by its name.
inline void PrintTo(const PixelForm& form, std::ostream* out) { *out << form.name; }
inline void PrintTo(const C1Form& form, std::ostream* out) { *out << form.name; }

// An image's rows in memory: the first row starts at `offset` modulo 32.
struct Layout {
  int32_t width;  // pixels for three and four channels, bytes for one
  int32_t height;
  int32_t srcStep;
  int32_t dstStep;
  size_t srcOffset;
  size_t dstOffset;
  bool inPlace;  // source and destination are one buffer with one step
};

std::string Describe(const Layout& layout);

// Runs `form` and the portable form on equal random images laid out as
// `layout` and compares every byte of the destinations and of 32 bytes
// around them; bytes outside the rows must also keep their old values.
// Returns an empty string when all agree, else what differed.
// `constant` holds form.pixelBytes bytes.
std::string ComparePixels(const PixelForm& form, const Layout& layout, const uint8_t* constant);
std::string CompareC1(const C1Form& form, const Layout& layout, uint8_t constant);
