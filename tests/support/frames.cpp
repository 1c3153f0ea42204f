#include "tests/support/frames.h"

#include <cstring>

#include "hostapi/frame_layout.h"
#include "tests/support/random_bytes.h"

namespace {

size_t FrameBytes(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t step) {
  if (height <= 0) return 0;
  // The last row holds only its pixels, so a row step's padding past the
  // final pixel is not part of the buffer.
  const size_t row = static_cast<size_t>(width > 0 ? width : 0) *
                     static_cast<size_t>(bytesPerPixel > 0 ? bytesPerPixel : 0);
  return static_cast<size_t>(step) * static_cast<size_t>(height - 1) + (row ? row : 1);
}

}  // namespace

Frame::Frame(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t step, uint8_t fill) {
  size_ = FrameBytes(step, height > 0 ? height : 1);
  heap_.assign(size_, fill);
  data_ = heap_.data();
  Describe(width, height, bytesPerPixel);
}

Frame Frame::OnPages(int32_t width, int32_t height, int32_t bytesPerPixel, size_t size,
                     size_t before, uint8_t fill) {
  Frame frame;
  frame.pages_ = std::make_unique<GuardedPages>(before + size);
  frame.size_ = size;
  if (frame.pages_->begin() != nullptr) {
    // A frame AtPageEnd asks for before + size == the pages' length.
    frame.data_ = frame.pages_->begin() + before;
    std::memset(frame.data_, fill, frame.size_);
  } else {
    frame.size_ = 0;  // not even the heap had room; the failure is reported
  }
  frame.Describe(width, height, bytesPerPixel);
  return frame;
}

Frame Frame::AtPageEnd(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t step,
                       uint8_t fill) {
  const size_t size = FrameBytes(width, height, bytesPerPixel, step);
  const size_t page = GuardedPages::PageSize();
  const size_t committed = (size + page - 1) / page * page;
  return OnPages(width, height, bytesPerPixel, size, committed - size, fill);
}

Frame Frame::AtPageOffset(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t step,
                          size_t offset, uint8_t fill) {
  const size_t size = FrameBytes(step, height > 0 ? height : 1);
  return OnPages(width, height, bytesPerPixel, size, offset, fill);
}

void Frame::Describe(int32_t width, int32_t height, int32_t bytesPerPixel) {
  descriptor_ = DescribeFrame(data_, width, height, bytesPerPixel);
}

Frame::Frame(Frame&& other) noexcept
    : descriptor_(other.descriptor_),
      data_(other.data_),
      size_(other.size_),
      heap_(std::move(other.heap_)),
      pages_(std::move(other.pages_)) {
  if (!heap_.empty()) data_ = descriptor_.data = heap_.data();
  other.data_ = nullptr;
}

void Frame::FillPattern(uint32_t seed) { VxFillRandom(data_, size_, seed); }
