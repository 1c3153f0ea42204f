// Frames as a host hands them over: rows of pixels `step` bytes apart and, in
// 32-bit code, the record Process reads. Where the bytes lie is the frame's
// placement:
// - on the heap, every byte `fill` (the constructor);
// - InMargins: the first byte at a chosen offset modulo 32 (the widest
//   vector) between margins that a test checks are left as they were, all
//   of it random bytes from a seed; with no margin after, the allocation ends
//   at the frame's last byte, where AddressSanitizer sees any access past it;
// - AtPageEnd: ending exactly where a no-access page begins;
// - AtPageOffset: starting `offset` bytes into fresh pages.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/guarded_pages.h"
// The record holds a 32-bit address: only 32-bit code has it. Windows code
// gets the whole host interface with it.
#if UINTPTR_MAX == 0xFFFFFFFFu
#if defined(_WIN32)
#include "hostapi/host_interface.h"
#else
#include "hostapi/host_records.h"
#endif
#endif

// The margins InMargins leaves by default, on either side.
constexpr size_t kFrameMargin = 32;

class Frame {
 public:
  // `fill` seeds every byte; the frame holds `height` whole rows.
  Frame(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t step, uint8_t fill);
  // The last row holds only its pixels; margins and frame are filled from
  // the first margin's start, so equal seeds give equal windows wherever
  // the memory lies.
  static Frame InMargins(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t step,
                         size_t offset, uint64_t seed, size_t before = kFrameMargin,
                         size_t after = kFrameMargin);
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

#if UINTPTR_MAX == 0xFFFFFFFFu
  FrameDescriptor* descriptor() { return &descriptor_; }
#endif
  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  int32_t step() const { return step_; }
  std::vector<uint8_t> Bytes() const { return {data_, data_ + size_}; }
  // The frame and its margins (only the frame where it has none).
  std::vector<uint8_t> Window() const { return {data_ - before_, data_ + size_ + after_}; }
  size_t before() const { return before_; }
  void FillPattern(uint32_t seed);  // distinct-looking bytes
  // On guarded pages as asked; false for heap frames and when the pages
  // could not be had (the failure is reported).
  bool guarded() const { return pages_ != nullptr && pages_->guarded(); }

 private:
  struct AlignedFree {
    void operator()(uint8_t* p) const;
  };

  Frame(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t step);
  static Frame OnPages(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t step,
                       size_t size, size_t before, uint8_t fill);
  // 32-byte aligned heap memory of lead + size_ + after bytes, the frame at lead.
  void OnHeap(size_t lead, size_t after);

  int32_t width_ = 0, height_ = 0, bytesPerPixel_ = 0, step_ = 0;
#if UINTPTR_MAX == 0xFFFFFFFFu
  FrameDescriptor descriptor_{};
#endif
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  size_t before_ = 0, after_ = 0;  // margins in the window
  std::unique_ptr<uint8_t[], AlignedFree> heap_;
  std::unique_ptr<GuardedPages> pages_;
};

// Bytes from the first row's start to the last row's end, the last row
// holding only its pixels.
size_t RowsSpan(int32_t step, int32_t height, size_t rowBytes);

// "" when the windows are equal, else the first byte that differs, counted
// from the frame's start (`before` bytes into the window).
std::string FirstDifference(const std::vector<uint8_t>& got, const std::vector<uint8_t>& expected,
                            size_t before = kFrameMargin);
