#include "frames.h"

#include <cstring>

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
  size_ = static_cast<size_t>(step) * static_cast<size_t>(height > 0 ? height : 1);
  heap_.assign(size_, fill);
  data_ = heap_.data();
  descriptor_.data = data_;
  descriptor_.width = width;
  descriptor_.height = height;
  descriptor_.bytesPerPixel = bytesPerPixel;
}

Frame Frame::AtPageEnd(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t step,
                       uint8_t fill) {
  Frame frame;
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  const size_t page = info.dwPageSize;
  frame.size_ = FrameBytes(width, height, bytesPerPixel, step);
  const size_t committed = (frame.size_ + page - 1) / page * page;
  auto* base = static_cast<uint8_t*>(
      VirtualAlloc(nullptr, committed + page, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  DWORD old;
  VirtualProtect(base + committed, page, PAGE_NOACCESS, &old);
  frame.reservation_ = base;
  frame.data_ = base + committed - frame.size_;
  std::memset(frame.data_, fill, frame.size_);
  frame.descriptor_.data = frame.data_;
  frame.descriptor_.width = width;
  frame.descriptor_.height = height;
  frame.descriptor_.bytesPerPixel = bytesPerPixel;
  return frame;
}

Frame::Frame(Frame&& other) noexcept
    : descriptor_(other.descriptor_),
      data_(other.data_),
      size_(other.size_),
      heap_(std::move(other.heap_)),
      reservation_(other.reservation_) {
  if (!heap_.empty()) data_ = descriptor_.data = heap_.data();
  other.reservation_ = nullptr;
  other.data_ = nullptr;
}

Frame::~Frame() {
  if (reservation_ != nullptr) VirtualFree(reservation_, 0, MEM_RELEASE);
}

void Frame::FillPattern(uint32_t seed) {
  uint32_t x = seed * 2654435761u + 1u;
  for (size_t i = 0; i < size_; ++i) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    data_[i] = static_cast<uint8_t>(x);
  }
}
