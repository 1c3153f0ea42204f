// Frames as a host hands them to Process: a pixel buffer and its record.
// The buffer is on the heap, or placed on guarded pages so that a byte read
// or written past the frame (or before it) faults.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "hostapi/host_interface.h"
#include "tests/support/guarded_pages.h"

class Frame {
 public:
  // `fill` seeds every byte; rows are `step` bytes apart.
  Frame(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t step, uint8_t fill);
  // Memory ends exactly at the frame's last byte, followed by a no-access page.
  static Frame AtPageEnd(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t step,
                         uint8_t fill);
  // `step` x `height` bytes starting `offset` bytes into fresh pages.
  static Frame AtPageOffset(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t step,
                            size_t offset, uint8_t fill);
  ~Frame() = default;
  Frame(Frame&& other) noexcept;
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  FrameDescriptor* descriptor() { return &descriptor_; }
  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  std::vector<uint8_t> Bytes() const { return {data_, data_ + size_}; }
  void FillPattern(uint32_t seed);  // distinct-looking bytes
  // On guarded pages as asked; false for heap frames and when the pages
  // could not be had (the failure is reported).
  bool guarded() const { return pages_ != nullptr && pages_->guarded(); }

 private:
  Frame() = default;
  static Frame OnPages(int32_t width, int32_t height, int32_t bytesPerPixel, size_t size,
                       size_t before, uint8_t fill);
  void Describe(int32_t width, int32_t height, int32_t bytesPerPixel);

  FrameDescriptor descriptor_{};
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  std::vector<uint8_t> heap_;
  std::unique_ptr<GuardedPages> pages_;
};
