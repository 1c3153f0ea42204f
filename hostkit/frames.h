// Frames for Process: pixel buffers with known contents, optionally placed so
// the last row ends right at a no-access page.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

#include "plugin/host_records.h"

class Frame {
 public:
  // `fill` seeds every byte; rows are `step` bytes apart.
  Frame(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t step, uint8_t fill);
  // Memory ends exactly at the frame's last byte, followed by a no-access page.
  static Frame AtPageEnd(int32_t width, int32_t height, int32_t bytesPerPixel, int32_t step,
                         uint8_t fill);
  ~Frame();
  Frame(Frame&& other) noexcept;
  Frame(const Frame&) = delete;
  Frame& operator=(const Frame&) = delete;

  FrameDescriptor* descriptor() { return &descriptor_; }
  uint8_t* data() { return data_; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }
  std::vector<uint8_t> Bytes() const { return {data_, data_ + size_}; }
  void FillPattern(uint32_t seed);  // distinct-looking bytes

 private:
  Frame() = default;
  FrameDescriptor descriptor_{};
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
  std::vector<uint8_t> heap_;
  void* reservation_ = nullptr;
};
