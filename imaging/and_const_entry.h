// The entry every form puts over its kernels: the shared checks, and for
// three and four channels, equal constant bytes handed to the form's own
// one-channel entry as rows of width x 3 or width x 4 bytes.
#pragma once

#include "and_const.h"
#include "streaming.h"

using AndConstC3KernelFn = void (*)(const uint8_t* constant, const uint8_t* src, int32_t srcStep,
                                    uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
using AndConstC4KernelFn = AndConstC3KernelFn;
using AndConstC1KernelFn = void (*)(uint8_t constant, const uint8_t* src, int32_t srcStep,
                                    uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);

template <AndConstC1KernelFn Kernel>
Status AndConstC1Entry(const uint8_t* src, int32_t srcStep, uint8_t constant, uint8_t* dst,
                       int32_t dstStep, int32_t width, int32_t height) {
  // No constant address here; any non-null stands in for it.
  const Status status = CheckAndConstArgs(src, srcStep, &constant, dst, dstStep, width, height);
  if (status != StatusOk) return status;
  Kernel(constant, src, srcStep, dst, dstStep, width, height);
  return StatusOk;
}

template <AndConstC3KernelFn Kernel, AndConstC1Form OneChannel>
Status AndConstC3Entry(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
                       int32_t dstStep, int32_t width, int32_t height) {
  const Status status = CheckAndConstArgs(src, srcStep, constant, dst, dstStep, width, height);
  if (status != StatusOk) return status;
  if (constant[0] == constant[1] && constant[0] == constant[2]) {
    return OneChannel(src, srcStep, constant[0], dst, dstStep, RowBytesC3(width), height);
  }
  Kernel(constant, src, srcStep, dst, dstStep, width, height);
  return StatusOk;
}

template <AndConstC4KernelFn Kernel, AndConstC1Form OneChannel>
Status AndConstC4Entry(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
                       int32_t dstStep, int32_t width, int32_t height) {
  const Status status = CheckAndConstArgs(src, srcStep, constant, dst, dstStep, width, height);
  if (status != StatusOk) return status;
  if (width > kMaxWidthC4) return StatusSizeError;
  if (constant[0] == constant[1] && constant[0] == constant[2] && constant[0] == constant[3]) {
    return OneChannel(src, srcStep, constant[0], dst, dstStep, width * 4, height);
  }
  Kernel(constant, src, srcStep, dst, dstStep, width, height);
  return StatusOk;
}

// Forms with non-temporal stores for images too large for the cache: the
// image's byte count picks the entry, which then makes the checks.
template <AndConstC3Form Cached, AndConstC3Form Streamed, uint64_t kPixelBytes>
Status AndConstPixelsBySize(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                            uint8_t* dst, int32_t dstStep, int32_t width, int32_t height) {
  const bool large =
      width > 0 && height > 0 &&
      StreamsImage(static_cast<uint64_t>(width) * kPixelBytes * static_cast<uint64_t>(height));
  if (large) return Streamed(src, srcStep, constant, dst, dstStep, width, height);
  return Cached(src, srcStep, constant, dst, dstStep, width, height);
}

template <AndConstC1Form Cached, AndConstC1Form Streamed>
Status AndConstC1BySize(const uint8_t* src, int32_t srcStep, uint8_t constant, uint8_t* dst,
                        int32_t dstStep, int32_t width, int32_t height) {
  const bool large = width > 0 && height > 0 &&
                     StreamsImage(static_cast<uint64_t>(width) * static_cast<uint64_t>(height));
  if (large) return Streamed(src, srcStep, constant, dst, dstStep, width, height);
  return Cached(src, srcStep, constant, dst, dstStep, width, height);
}
