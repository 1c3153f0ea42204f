// What a user would write without a library: one byte at a time.
#pragma once

#include <cstdint>

void AndConstC3PerByte(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
                       int32_t dstStep, int32_t width, int32_t height);
