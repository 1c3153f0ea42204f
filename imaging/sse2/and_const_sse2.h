// The SSE2 forms: SSE2 instructions only. A three- or four-byte entry of the
// first form hands equal constant bytes to its one-channel entry.
#pragma once

#include <cstdint>

#include "imaging/and_const.h"

Status AndConstC3Sse2(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height);
Status AndConstC1Sse2(const uint8_t* src, int32_t srcStep, uint8_t constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height);
Status AndConstC4Sse2(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height);

// Forms that join rows with no gap between them, in both images, into one
// long row, with the first form's instructions and alignment steps. "Sized"
// picks its stores by the image's size: larger than StreamingThreshold()
// bytes non-temporal stores, else ordinary ones; "Cached" always uses
// ordinary stores, "Streamed" always non-temporal ones. Their three-byte
// kernel takes equal constant bytes itself.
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
