// What every bench shares beside its timing (turns.h): the frame sizes, the
// command line, the pairs of frames a case takes turns over, the copies that
// set the limit, the forms of the table this processor runs and the "#"
// context lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/common/turns.h"
#include "bench/common/vector_copy.h"
#include "tests/imaging/forms.h"
#include "tests/support/frames.h"

namespace bench {

struct FrameSize {
  int32_t width;
  int32_t height;
};

// Frames in L2, L3 and memory: the sizes every bench times unless told others.
inline constexpr FrameSize kFrameSizes[] = {{320, 240}, {640, 480}, {1920, 1080}, {3840, 2160}};

std::string SizeName(FrameSize size);
// "WxH,WxH,..."; empty when the text is not such a list.
std::vector<FrameSize> ParseSizes(const std::string& text);

// The source starts this far into its page for the "unaligned" cases; the
// destination is always aligned, as a host's output buffer would be.
inline constexpr size_t kUnalignedOffset = 1;
inline const char* SourceName(size_t sourceOffset) {
  return sourceOffset == 0 ? "aligned" : "unaligned";
}

struct Options {
  size_t turns = 101;
  size_t placements = 4;
  std::vector<FrameSize> sizes{std::begin(kFrameSizes), std::end(kFrameSizes)};
  std::map<std::string, std::string> values;  // the bench's own flags, e.g. "--plugin"
};

// [--smoke] [--turns N] [--placements N] [--sizes WxH,...], and each of
// `flags` with a value; --smoke is one turn on one placement, to keep the
// program building and running. Anything else: the usage on stderr, nothing.
std::optional<Options> ParseOptions(int argc, char** argv, Options defaults,
                                    const std::vector<std::string>& flags = {});
// The usage line those options make.
std::string Usage(const char* program, const std::vector<std::string>& flags);

// Source and destination of one layout, each on pages of its own (so aligned
// to a page, the widest alignment any form looks for), rows RowStep bytes
// apart; the source starts `sourceOffset` bytes in and holds random bytes.
// Both are written before timing, so their pages are in. Without its pages
// the layout measured would not be this one: the program ends.
class FramePair {
 public:
  FramePair(FrameSize size, int32_t pixelBytes, size_t sourceOffset);

  int32_t width() const { return in_.width(); }
  int32_t height() const { return in_.height(); }
  int32_t step() const { return in_.step(); }
  size_t bytes() const { return in_.size(); }
  const uint8_t* source() const { return in_.data(); }
  uint8_t* destination() { return out_.data(); }
  Frame& in() { return in_; }
  Frame& out() { return out_; }

 private:
  Frame in_, out_;
};

// `count` pairs of one layout, the placements a case takes turns over: where
// the pages lie moves identical code by a few per cent (bench/notes.md).
using Placements = std::vector<std::unique_ptr<FramePair>>;
Placements MakePlacements(FrameSize size, int32_t pixelBytes, size_t sourceOffset, size_t count);

// memcpy, and the vector copy where the processor has one: the faster of the
// two in a turn is the limit.
struct Copy {
  const char* name;
  vector_copy::Copy copy;
};
std::vector<Copy> Copies();

// A method timed on a pair of frames.
struct Timed {
  std::string name;
  std::function<void(FramePair&)> run;
};

// Times one case: the copies, then `methods`, on `placements`, and prints
// its lines (turns::Measure).
void MeasureCase(const std::string& group, FrameSize size, size_t sourceOffset,
                 const std::string& mask, Placements& placements, const std::vector<Timed>& methods,
                 size_t turnCount);

// The forms of kForms this processor runs, over pixels of `pixelBytes`
// bytes (3: each form's dispatch entry; 4: the forms that have a four-byte
// entry), named as the table names them.
std::vector<Form> FormsHere(int32_t pixelBytes);

// The form the library's attach code picks here, the switch included: the
// same choice from the same code, linked into the bench.
const char* SelectedForm();

// The context lines every bench prints before turns.h's header: the copy,
// the compiler, the processor's architecture, the streaming threshold and
// the placements.
void PrintContext(const Options& options);

}  // namespace bench
