// The forms of kForms as test parameters, the layouts the tests run them on
// and the comparison of a form against the portable one that the tests and
// the fuzzer share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "imaging/and_const.h"
#include "imaging/form_table.h"
#include "tests/support/frames.h"

// A form over pixels of one, three or four bytes.
struct Form {
  std::string name;
  int32_t pixelBytes;  // 1, 3 or 4
  Needs needs;
  AndConstC3Entry pixels = nullptr;  // three and four bytes: one signature
  AndConstC1Entry bytes = nullptr;   // one byte
  // For AndConstC3 itself: the form to force while it runs (ForcedForm).
  const char* forcedForm = nullptr;

  // `constant` holds pixelBytes bytes; for one byte its first is the value
  // (so it must not be null there).
  Status Run(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
             int32_t dstStep, int32_t width, int32_t height) const;
};

// Every entry of the dispatch table, and AndConstC3 with each form that the
// switch can force.
const std::vector<Form>& AllC3Forms();
// Every four-byte entry, and the one BestAndConstC4Form gives here.
const std::vector<Form>& AllC4Forms();
const std::vector<Form>& AllC1Forms();
// The portable form of pixelBytes bytes.
const Form& PortableForm(int32_t pixelBytes);

bool ProcessorHas(Needs needs);

// Start offsets worth sweeping: every one modulo the form's widest vector.
inline size_t OffsetsFor(Needs needs) { return needs == Needs::Avx2 ? 32 : 16; }

// Test names and messages show a form by its name.
inline void PrintTo(const Form& form, std::ostream* out) { *out << form.name; }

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

// What lies around each image: kFrameMargin bytes either side, which must
// keep their values (the tests), or nothing after the last row, so that the
// sanitizer sees any access past it (the fuzzer).
enum class Around { Margins, NothingAfter };

// Runs `form` and the portable form on equal random images laid out as
// `layout` and compares every byte of the destinations and of the margins
// before (and after) them; bytes outside the rows must also keep their old
// values, and the source all of its. Returns an empty string when all
// agree, else what differed. `constant` holds form.pixelBytes bytes.
std::string CompareForm(const Form& form, const Layout& layout, const uint8_t* constant,
                        Around around = Around::Margins);

// A frame of three-byte pixels as a host lays it out, rows at RowStep, in
// margins (Frame::InMargins).
Frame HostFrame(int32_t width, int32_t height, size_t offset, uint64_t seed);

// What `output`'s window should hold after Process keeps `channel` (0 red,
// 2 blue) of `input`, worked out with the portable form.
std::vector<uint8_t> ExpectedWindow(const Frame& input, const Frame& output, int32_t channel);
