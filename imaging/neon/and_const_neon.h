// The NEON forms: Advanced SIMD, part of every AArch64 processor. The
// three-byte kernel takes equal constant bytes itself; the four-byte entry
// hands them to the one-channel entry.
#pragma once

#include <cstdint>

#include "imaging/and_const.h"

Status AndConstC1Neon(const uint8_t* src, int32_t srcStep, uint8_t constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height);
Status AndConstC3Neon(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height);
Status AndConstC4Neon(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
                      int32_t dstStep, int32_t width, int32_t height);
