#include "tests/sequence/process_frames.h"

#include <cstring>
#include <sstream>

#include "hostapi/frame_layout.h"

namespace {

struct Shape {
  int32_t bytesPerPixel, width, height;
  bool nullInput;
};

// Refused by the Host contract: too short a step for 3 x width bytes a row,
// a product that wraps, no rows or pixels, no input.
Shape RefusedShape(Random& random) {
  const int32_t w = random.Between(2, 40);
  switch (random.Below(12)) {
    case 0:
      return {1, w, 3, false};
    case 1:
      return {2, w, 2, false};
    case 2:
      return {0, 5, 2, false};
    case 3:
      return {-3, 5, 2, false};
    case 4:
      return {3, 0, 2, false};
    case 5:
      return {3, -7, 2, false};
    case 6:
      return {3, 4, 0, false};
    case 7:
      return {3, 4, -1, false};
    case 8:
      return {3, 0x40000000, 1, false};
    case 9:
      return {0x40000001, 4, 1, false};
    case 10:
      return {3, 4, INT32_MIN, false};
    default:
      return {3, 4, 2, true};
  }
}

size_t PageRound(size_t bytes) {
  const size_t page = GuardedPages::PageSize();
  return (bytes + page - 1) / page * page;
}

}  // namespace

ProcessFrames::Placed ProcessFrames::Place(Random& random, size_t size, uint8_t fill) {
  if (random.OneIn(2)) {
    const auto bytes = static_cast<int32_t>(size);
    return {Frame::AtPageEnd(bytes, 1, 1, bytes, fill), PageRound(size) - size};
  }
  const size_t offset = random.Below(200) + 1;
  const auto bytes = static_cast<int32_t>(size);
  return {Frame::AtPageOffset(bytes, 1, 1, bytes, offset, fill), offset};
}

ProcessFrames::ProcessFrames(Random& random) {
  Shape shape{};
  accepted_ = !random.OneIn(5);
  if (accepted_) {
    shape.bytesPerPixel = random.OneIn(4) ? random.Pick<int32_t>({4, 5, 6, 8}) : 3;
    shape.width = random.OneIn(8) ? random.Between(1, 700) : random.Between(1, 48);
    shape.height = random.Between(1, random.OneIn(8) ? 3 : 9);
    step_ = RowStep(shape.bytesPerPixel, shape.width);
  } else {
    shape = RefusedShape(random);
    step_ = 64;  // the frames' real size; Process must not write a byte of them
  }
  width_ = shape.width;
  height_ = shape.height;
  inPlace_ = random.OneIn(4);
  const size_t size = FrameBytes(step_, accepted_ ? height_ : 1);
  in_ = std::make_unique<Placed>(Place(random, size, 0));
  in_->frame.FillPattern(static_cast<uint32_t>(random.Next()));
  if (!inPlace_) {
    out_ = std::make_unique<Placed>(Place(random, size, 0));
    out_->frame.FillPattern(static_cast<uint32_t>(random.Next()));
  }
  const Placed& out = inPlace_ ? *in_ : *out_;
  inBefore_ = in_->frame.Bytes();
  outBefore_ = out.frame.Bytes();
  for (FrameDescriptor* record : {&inputRecord_, &outputRecord_}) {
    record->width = shape.width;
    record->height = shape.height;
    record->bytesPerPixel = shape.bytesPerPixel;
  }
  inputRecord_.data = shape.nullInput ? nullptr : in_->frame.data();
  outputRecord_.data = const_cast<uint8_t*>(out.frame.data());

  std::ostringstream text;
  text << shape.width << "x" << shape.height << " at " << shape.bytesPerPixel << " bytes a pixel"
       << (shape.nullInput ? ", no input" : "") << (inPlace_ ? ", in place" : ", apart");
  what_ = text.str();
}

std::string ProcessFrames::SlackProblem(const Placed& placed, const char* name) {
  const uint8_t* data = placed.frame.data();
  const uint8_t* begin = data - placed.before;
  const uint8_t* end = begin + PageRound(placed.before + placed.frame.size());
  for (const uint8_t* p = begin; p < end; ++p) {
    if (p == data) p += placed.frame.size();
    if (p < end && *p != 0) {
      std::ostringstream text;
      text << "the byte " << (p - data) << " from the " << name << " frame's start (size "
           << placed.frame.size() << ") holds " << int{*p} << ", expected it untouched (0)";
      return text.str();
    }
  }
  return "";
}

std::string ProcessFrames::Problem(const std::vector<int32_t>& channels) const {
  const Placed& out = inPlace_ ? *in_ : *out_;
  for (const Placed* placed : {in_.get(), out_.get()}) {
    if (placed == nullptr) continue;
    if (std::string p = SlackProblem(*placed, placed == in_.get() ? "input" : "output");
        !p.empty()) {
      return p;
    }
  }
  if (!inPlace_ && in_->frame.Bytes() != inBefore_) return "the input frame was written";
  const std::vector<uint8_t> got = out.frame.Bytes();
  if (!accepted_) return got == outBefore_ ? "" : "a refused frame's output was written";
  const auto row = static_cast<size_t>(3 * width_);
  for (int32_t channel : channels) {
    std::vector<uint8_t> expected = outBefore_;
    for (size_t r = 0; r < static_cast<size_t>(height_); ++r) {
      for (size_t i = 0; i < row; ++i) {
        const size_t at = r * static_cast<size_t>(step_) + i;
        const bool kept = static_cast<int32_t>(i % 3) == 2 - channel;
        expected[at] = kept ? inBefore_[at] : 0;
      }
    }
    if (got == expected) return "";
  }
  std::ostringstream text;
  text << "the output is not the input with channel";
  for (int32_t channel : channels) text << " " << channel;
  text << " kept";
  return text.str();
}
