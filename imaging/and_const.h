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

using AndConstC3Form = Status (*)(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                                  uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
using AndConstC1Form = Status (*)(const uint8_t* src, int32_t srcStep, uint8_t constant,
                                  uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
// Four bytes per pixel: the constant is the address of 4 bytes, the width in
// pixels.
using AndConstC4Form = Status (*)(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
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

// Vector forms. The SSE2 forms need SSE2; the SSE3 forms need SSE2 and SSE3
// and differ from the SSE2 ones only in their unaligned 16-byte loads. A
// three- or four-channel entry hands equal constant bytes to the one-channel
// entry of its own form, except the AVX2 three-channel ones, whose kernel
// takes them (same bytes, same statuses).
Status AndConstC3Sse2(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height);
Status AndConstC1Sse2(const uint8_t* src, int32_t srcStep, uint8_t constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height);
Status AndConstC4Sse2(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height);
Status AndConstC3Sse3(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height);
Status AndConstC1Sse3(const uint8_t* src, int32_t srcStep, uint8_t constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height);

// SSE2 forms that join rows with no gap between them, in both images, into
// one long row, with the first SSE2 form's instructions and alignment steps. "Sized" picks its
// stores by the image's size: larger than StreamingThreshold() bytes non-temporal stores, else
// ordinary ones; "Cached" always uses ordinary stores, "Streamed" always non-temporal ones. The
// three-byte kernel takes equal constant bytes itself, as the AVX2 one does.
Status AndConstC3Sse2Sized(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                           uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
Status AndConstC3Sse2Cached(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                            uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
Status AndConstC3Sse2Streamed(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                              uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
Status AndConstC1Sse2Sized(const uint8_t* src, int32_t srcStep, uint8_t constant, uint8_t* dst,
                           int32_t dstStep, int32_t width, int32_t height);
Status AndConstC1Sse2Cached(const uint8_t* src, int32_t srcStep, uint8_t constant, uint8_t* dst,
                            int32_t dstStep, int32_t width, int32_t height);
Status AndConstC1Sse2Streamed(const uint8_t* src, int32_t srcStep, uint8_t constant, uint8_t* dst,
                              int32_t dstStep, int32_t width, int32_t height);
Status AndConstC4Sse2Sized(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                           uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
Status AndConstC4Sse2Cached(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                            uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
Status AndConstC4Sse2Streamed(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                              uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);

// AVX2 forms: need AVX2 and an operating system that saves the YMM state.
// The plain names pick their stores by the image's size: larger than
// StreamingThreshold() bytes non-temporal 32-byte stores, else ordinary
// 32-byte stores. "Cached" always uses ordinary stores, "Streamed" always
// non-temporal ones.
Status AndConstC3Avx2(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height);
Status AndConstC3Avx2Cached(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                            uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
Status AndConstC3Avx2Streamed(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                              uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
Status AndConstC1Avx2(const uint8_t* src, int32_t srcStep, uint8_t constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height);
Status AndConstC1Avx2Cached(const uint8_t* src, int32_t srcStep, uint8_t constant, uint8_t* dst,
                            int32_t dstStep, int32_t width, int32_t height);
Status AndConstC1Avx2Streamed(const uint8_t* src, int32_t srcStep, uint8_t constant, uint8_t* dst,
                              int32_t dstStep, int32_t width, int32_t height);
Status AndConstC4Avx2(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height);
Status AndConstC4Avx2Cached(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                            uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
Status AndConstC4Avx2Streamed(const uint8_t* src, int32_t srcStep, const uint8_t* constant,
                              uint8_t* dst, int32_t dstStep, int32_t width, int32_t height);
