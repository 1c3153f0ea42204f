// The entry every form puts over its kernels: the shared checks, and for
// three and four channels, equal constant bytes handed to the form's own
// one-channel entry as rows of width x 3 or width x 4 bytes.
#pragma once

#include "imaging/and_const.h"

using AndConstC3KernelFn = void (*)(const uint8_t* constant, const uint8_t* src, int32_t srcStep,
                                    uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
using AndConstC4KernelFn = AndConstC3KernelFn;
using AndConstC1KernelFn = void (*)(uint8_t constant, const uint8_t* src, int32_t srcStep,
                                    uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);

template <AndConstC1KernelFn Kernel>
Status CheckedC1(const uint8_t* src, int32_t srcStep, uint8_t constant, uint8_t* dst,
                 int32_t dstStep, int32_t width, int32_t height) {
  // No constant address here; any non-null stands in for it.
  const Status status = CheckAndConstArgs(src, srcStep, &constant, dst, dstStep, width, height);
  if (status != StatusOk) return status;
  Kernel(constant, src, srcStep, dst, dstStep, width, height);
  return StatusOk;
}

// OneChannel null: the kernel takes equal bytes too (one kernel less in the
// DLL), with the one-channel entry's answer to a row of more than 2^31 - 1
// bytes. `extra` goes on to the kernel.
template <auto Kernel, AndConstC1Entry OneChannel, typename... Extra>
Status CheckedC3(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
                 int32_t dstStep, int32_t width, int32_t height, Extra... extra) {
  const Status status = CheckAndConstArgs(src, srcStep, constant, dst, dstStep, width, height);
  if (status != StatusOk) return status;
  if (constant[0] == constant[1] && constant[0] == constant[2]) {
    if constexpr (OneChannel != nullptr) {
      return OneChannel(src, srcStep, constant[0], dst, dstStep, RowBytesC3(width), height);
    } else {
      if (RowBytesC3(width) <= 0) return StatusSizeError;
    }
  }
  Kernel(constant, src, srcStep, dst, dstStep, width, height, extra...);
  return StatusOk;
}

template <AndConstC4KernelFn Kernel, AndConstC1Entry OneChannel>
Status CheckedC4(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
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
