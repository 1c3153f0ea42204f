// The SSE3 forms: need SSE2 and SSE3, and differ from the first SSE2 form only
// in their unaligned 16-byte loads (LDDQU). The three-byte entry hands equal
// constant bytes to the one-channel entry.
#pragma once

#include <cstdint>

#include "imaging/and_const.h"

Status AndConstC3Sse3(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height);
Status AndConstC1Sse3(const uint8_t* src, int32_t srcStep, uint8_t constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height);
