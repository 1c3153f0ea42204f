// Bitwise AND of 8-bit images with a per-channel constant.
//
// Every form takes (source, source step, constant, destination, destination
// step, width, height), checks its arguments in the same order and returns the
// same status; for valid arguments every form writes the same bytes.
#pragma once

#include <cstdint>

using Status = int32_t;

enum : Status {
  StatusOk = 0,
  StatusSizeError = -6,    // width or height is 0 or negative
  StatusNullPointer = -8,  // source, destination or constant is null
  StatusStepError = -14,   // source or destination step is 0 or negative
};

using AndConstC3Entry = Status (*)(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                                   uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
using AndConstC1Entry = Status (*)(const uint8_t* src, int32_t srcStep, uint8_t constant,
                                   uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
// Four bytes per pixel: the constant is the address of 4 bytes, the width in
// pixels.
using AndConstC4Entry = Status (*)(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                                   uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);

// The entry callers use: hands the call to AndConstC3Variants[VariantIndex].
Status AndConstC3(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
                  int32_t dstStep, int32_t width, int32_t height);

// Portable forms: plain integer code.
Status AndConstC3Portable(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                          uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
Status AndConstC1Portable(const uint8_t* src, int32_t srcStep, uint8_t constant, uint8_t* dst,
                          int32_t dstStep, int32_t width, int32_t height);
Status AndConstC4Portable(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                          uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);

// Bytes in one three-channel row, formed the way every form forms it: a
// wrapping 32-bit product, so a width past the supported range (above
// 715,827,882 pixels) gives a defined, if meaningless, count instead of
// signed overflow.
inline int32_t RowBytesC3(int32_t width) {
  return static_cast<int32_t>(static_cast<uint32_t>(width) * 3u);
}

// The checks shared by every form, in their order. Nothing is read here.
inline Status CheckAndConstArgs(const void* src, int32_t srcStep, const void* constant,
                                const void* dst, int32_t dstStep, int32_t width, int32_t height) {
  if (src == nullptr || constant == nullptr || dst == nullptr) return StatusNullPointer;
  if (srcStep <= 0 || dstStep <= 0) return StatusStepError;
  if (width <= 0 || height <= 0) return StatusSizeError;
  return StatusOk;
}

// The widest four-byte row whose byte count fits a signed 32-bit value. The
// four-byte forms refuse wider rows with StatusSizeError rather than let
// width x 4 wrap.
constexpr int32_t kMaxWidthC4 = INT32_MAX / 4;
