// The AVX2 forms: need AVX2 and an operating system that saves the YMM state.
// The plain names pick their stores by the image's size: larger than
// StreamingThreshold() bytes non-temporal 32-byte stores, else ordinary
// 32-byte stores. "Cached" always uses ordinary stores, "Streamed" always
// non-temporal ones. The three-byte kernel takes equal constant bytes itself;
// the four-byte entries hand them to the one-channel entries.
#pragma once

#include <cstdint>

#include "imaging/and_const.h"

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
