#include "tests/support/frames.h"

#include <cstring>
#include <new>

#include "hostapi/frame_layout.h"
#include "tests/support/random_bytes.h"

namespace {

constexpr std::align_val_t kHeapAlignment{32};

size_t RowBytes(int32_t width, int32_t bytesPerPixel) {
  return static_cast<size_t>(width > 0 ? width : 0) *
         static_cast<size_t>(bytesPerPixel > 0 ? bytesPerPixel : 0);
}

}  // namespace

size_t RowsSpan(int32_t step, int32_t height, size_t rowBytes) {
  if (height <= 0) return 0;
  return static_cast<size_t>(step) * static_cast<size_t>(height - 1) + rowBytes;
}

void Frame::AlignedFree::operator()(uint8_t* p) const { ::operator delete[](p, kHeapAlignment); }

Frame::Frame(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t step)
    : width_(width), height_(height), bytesPerPixel_(bytesPerPixel), step_(step) {}

Frame::Frame(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t step, uint8_t fill)
    : Frame(width, height, bytesPerPixel, step) {
  size_ = FrameBytes(step, height > 0 ? height : 1);
  OnHeap(0, 0);
  std::memset(data_, fill, size_);
}

void Frame::OnHeap(size_t lead, size_t after) {
  const size_t total = lead + size_ + after;
  heap_.reset(static_cast<uint8_t*>(::operator new[](total == 0 ? 1 : total, kHeapAlignment)));
  data_ = heap_.get() + lead;
#if UINTPTR_MAX == 0xFFFFFFFFu
  descriptor_ = DescribeFrame(data_, width_, height_, bytesPerPixel_);
#endif
}

Frame Frame::InMargins(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t step,
                       size_t offset, uint64_t seed, size_t before, size_t after) {
  Frame frame(width, height, bytesPerPixel, step);
  frame.size_ = RowsSpan(step, height, RowBytes(width, bytesPerPixel));
  frame.before_ = before;
  frame.after_ = after;
  // The heap block is 32-byte aligned: the lead past the margin sets the offset.
  frame.OnHeap(before + (offset + 32 - before % 32) % 32, after);
  VxFillRandom(frame.data_ - before, before + frame.size_ + after, seed);
  return frame;
}

Frame Frame::OnPages(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t step,
                     size_t size, size_t before, uint8_t fill) {
  Frame frame(width, height, bytesPerPixel, step);
  frame.pages_ = std::make_unique<GuardedPages>(before + size);
  frame.size_ = size;
  if (frame.pages_->begin() != nullptr) {
    // A frame AtPageEnd asks for before + size == the pages' length.
    frame.data_ = frame.pages_->begin() + before;
    std::memset(frame.data_, fill, frame.size_);
  } else {
    frame.size_ = 0;  // not even the heap had room; the failure is reported
  }
#if UINTPTR_MAX == 0xFFFFFFFFu
  frame.descriptor_ = DescribeFrame(frame.data_, width, height, bytesPerPixel);
#endif
  return frame;
}

Frame Frame::AtPageEnd(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t step,
                       uint8_t fill) {
  // The last row holds only its pixels, so a row step's padding past the
  // final pixel is not part of the buffer.
  const size_t row = RowBytes(width, bytesPerPixel);
  const size_t size = RowsSpan(step, height, row ? row : 1);
  const size_t page = GuardedPages::PageSize();
  const size_t committed = (size + page - 1) / page * page;
  return OnPages(width, height, bytesPerPixel, step, size, committed - size, fill);
}

Frame Frame::AtPageOffset(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t step,
                          size_t offset, uint8_t fill) {
  const size_t size = FrameBytes(step, height > 0 ? height : 1);
  return OnPages(width, height, bytesPerPixel, step, size, offset, fill);
}

// The heap block and the pages stay where they are: the data pointer and
// the record move as they are.
Frame::Frame(Frame&& other) noexcept
    : width_(other.width_),
      height_(other.height_),
      bytesPerPixel_(other.bytesPerPixel_),
      step_(other.step_),
#if UINTPTR_MAX == 0xFFFFFFFFu
      descriptor_(other.descriptor_),
#endif
      data_(other.data_),
      size_(other.size_),
      before_(other.before_),
      after_(other.after_),
      heap_(std::move(other.heap_)),
      pages_(std::move(other.pages_)) {
  other.data_ = nullptr;
  other.size_ = other.before_ = other.after_ = 0;
}

void Frame::FillPattern(uint32_t seed) { VxFillRandom(data_, size_, seed); }

std::string FirstDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& expected,
                            size_t before) {
  for (size_t i = 0; i < got.size() && i < expected.size(); ++i) {
    if (got[i] != expected[i]) {
      return "byte " + std::to_string(static_cast<long>(i) - static_cast<long>(before)) +
             " from the frame's start: expected " + std::to_string(expected[i]) + ", got " +
             std::to_string(got[i]);
    }
  }
  if (got.size() != expected.size()) return "window sizes differ";
  return {};
}
