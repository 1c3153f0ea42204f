// The portable forms: argument checks in their order, and the bytes written.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "effect/frame_layout.h"
#include "imaging/and_const.h"

namespace {

struct Image {
  Image(int32_t stepBytes, int32_t rows, uint8_t fill)
      : step(stepBytes), bytes(static_cast<size_t>(stepBytes) * static_cast<size_t>(rows), fill) {}
  uint8_t* data() { return bytes.data(); }
  int32_t step;
  std::vector<uint8_t> bytes;
};

void FillPattern(std::vector<uint8_t>& bytes, uint32_t seed) {
  for (size_t i = 0; i < bytes.size(); ++i) {
    bytes[i] = static_cast<uint8_t>((i * 151u + seed * 7u + (i >> 3)) & 0xFF);
  }
}

TEST(AndConstChecks, StatusOrderAndNothingTouched) {
  uint8_t src[64], dst[64];
  std::memset(src, 0x11, sizeof src);
  const uint8_t mask[3] = {0, 0, 0xFF};
  const struct {
    const char* what;
    bool nullSrc, nullConst, nullDst;
    int32_t srcStep, dstStep, width, height;
    Status expected;
  } cases[] = {
      {"valid", false, false, false, 16, 16, 4, 2, StatusOk},
      {"null source", true, false, false, 16, 16, 4, 2, StatusNullPointer},
      {"null constant", false, true, false, 16, 16, 4, 2, StatusNullPointer},
      {"null destination", false, false, true, 16, 16, 4, 2, StatusNullPointer},
      {"null source, width 0", true, false, false, 16, 16, 0, 2, StatusNullPointer},
      {"null source, step 0", true, false, false, 0, 16, 4, 2, StatusNullPointer},
      {"source step 0", false, false, false, 0, 16, 4, 2, StatusStepError},
      {"destination step 0", false, false, false, 16, 0, 4, 2, StatusStepError},
      {"negative destination step", false, false, false, 16, -16, 4, 2, StatusStepError},
      {"step 0, height 0", false, false, false, 0, 16, 4, 0, StatusStepError},
      {"width 0", false, false, false, 16, 16, 0, 2, StatusSizeError},
      {"height 0", false, false, false, 16, 16, 4, 0, StatusSizeError},
      {"negative width", false, false, false, 16, 16, -1, 2, StatusSizeError},
      {"negative height", false, false, false, 16, 16, 4, INT32_MIN, StatusSizeError},
  };
  for (const auto& c : cases) {
    std::memset(dst, 0xEE, sizeof dst);
    const Status c3 = AndConstC3Portable(c.nullSrc ? nullptr : src, c.srcStep,
                                         c.nullConst ? nullptr : mask, c.nullDst ? nullptr : dst,
                                         c.dstStep, c.width, c.height);
    EXPECT_EQ(c3, c.expected) << "three channels, " << c.what;
    if (c.expected != StatusOk) {
      for (uint8_t b : dst) ASSERT_EQ(b, 0xEE) << "three channels wrote on " << c.what;
    }
    if (c.nullConst) continue;  // the one-channel form has no constant address
    std::memset(dst, 0xEE, sizeof dst);
    const Status c1 = AndConstC1Portable(c.nullSrc ? nullptr : src, c.srcStep, 0x0F,
                                         c.nullDst ? nullptr : dst, c.dstStep, c.width, c.height);
    EXPECT_EQ(c1, c.expected) << "one channel, " << c.what;
    if (c.expected != StatusOk) {
      for (uint8_t b : dst) ASSERT_EQ(b, 0xEE) << "one channel wrote on " << c.what;
    }
  }
}

TEST(AndConstC3, PixelExamples) {
  const struct {
    uint8_t mask[3];
    uint8_t pixel[3];
    uint8_t expected[3];
  } cases[] = {
      {{0x00, 0x00, 0xFF}, {0x10, 0x20, 0x30}, {0x00, 0x00, 0x30}},
      {{0x00, 0xFF, 0x00}, {0x10, 0x20, 0x30}, {0x00, 0x20, 0x00}},
      {{0xFF, 0x00, 0x00}, {0x10, 0x20, 0x30}, {0x10, 0x00, 0x00}},
      {{0xFF, 0xFF, 0xFF}, {0x10, 0x20, 0x30}, {0x10, 0x20, 0x30}},
      {{0x00, 0x00, 0x00}, {0x10, 0x20, 0x30}, {0x00, 0x00, 0x00}},
      {{0x0F, 0x0F, 0x0F}, {0xAB, 0xCD, 0xEF}, {0x0B, 0x0D, 0x0F}},
      {{0xF0, 0x3C, 0x81}, {0xFF, 0xFF, 0xFF}, {0xF0, 0x3C, 0x81}},
  };
  for (const auto& c : cases) {
    uint8_t dst[4] = {0xEE, 0xEE, 0xEE, 0xEE};
    ASSERT_EQ(AndConstC3Portable(c.pixel, 3, c.mask, dst, 4, 1, 1), StatusOk);
    EXPECT_EQ(std::memcmp(dst, c.expected, 3), 0)
        << std::hex << "mask " << int(c.mask[0]) << " " << int(c.mask[1]) << " " << int(c.mask[2])
        << " gave " << int(dst[0]) << " " << int(dst[1]) << " " << int(dst[2]);
    EXPECT_EQ(dst[3], 0xEE) << "a 1 x 1 image wrote a fourth byte";
  }
}

// Against a reference computed here, over shapes with padding between rows,
// for distinct and equal mask bytes (the latter through the one-channel form).
TEST(AndConstC3, RowsStepsAndPadding) {
  const struct {
    int32_t width, height, srcStep, dstStep;
  } shapes[] = {{5, 4, 16, 16}, {1, 1, 3, 3}, {7, 3, 21, 24}, {4, 5, 13, 12}, {33, 3, 100, 112}};
  const uint8_t masks[][3] = {{0, 0, 0xFF}, {0xFF, 0xFF, 0xFF}, {0x5A, 0x5A, 0x5A}, {1, 2, 4}};
  for (const auto& s : shapes) {
    for (const auto& mask : masks) {
      Image src(s.srcStep, s.height, 0);
      FillPattern(src.bytes, static_cast<uint32_t>(s.width));
      Image dst(s.dstStep, s.height, 0xEE);
      ASSERT_EQ(AndConstC3Portable(src.data(), s.srcStep, mask, dst.data(), s.dstStep, s.width,
                                   s.height),
                StatusOk);
      for (int32_t y = 0; y < s.height; ++y) {
        for (int32_t i = 0; i < s.dstStep; ++i) {
          const uint8_t got = dst.bytes[static_cast<size_t>(y * s.dstStep + i)];
          const uint8_t expected =
              i < 3 * s.width
                  ? static_cast<uint8_t>(src.bytes[static_cast<size_t>(y * s.srcStep + i)] & mask[i % 3])
                  : uint8_t{0xEE};
          ASSERT_EQ(got, expected) << "width " << s.width << " mask " << int(mask[0]) << ","
                                   << int(mask[1]) << "," << int(mask[2]) << " row " << y
                                   << " byte " << i;
        }
      }
    }
  }
}

TEST(AndConstC3, InPlaceEqualsSeparateBuffers) {
  for (const auto& mask : {std::vector<uint8_t>{0, 0xFF, 0}, std::vector<uint8_t>{7, 7, 7}}) {
    Image src(40, 6, 0);
    FillPattern(src.bytes, 3);
    Image separate(40, 6, 0xEE);
    Image inPlace = src;
    AndConstC3Portable(src.data(), 40, mask.data(), separate.data(), 40, 11, 6);
    AndConstC3Portable(inPlace.data(), 40, mask.data(), inPlace.data(), 40, 11, 6);
    for (size_t i = 0; i < inPlace.bytes.size(); ++i) {
      if (i % 40 >= 33) continue;  // padding: separate kept 0xEE, in place kept the source
      ASSERT_EQ(inPlace.bytes[i], separate.bytes[i]) << "byte " << i;
    }
  }
}

// A destination step shorter than a row is accepted; rows then overlap and
// are done in order, so each later row overwrites the earlier one's tail.
TEST(AndConstC3, StepShorterThanTheRow) {
  uint8_t src[18];
  for (uint8_t i = 0; i < 18; ++i) src[i] = static_cast<uint8_t>(0x10 + i);
  uint8_t dst[14];
  std::memset(dst, 0xEE, sizeof dst);
  const uint8_t mask[3] = {0xFF, 0x0F, 0xF0};
  ASSERT_EQ(AndConstC3Portable(src, 6, mask, dst, 3, 2, 3), StatusOk);
  for (int i = 0; i < 14; ++i) {
    const int row = i < 6 ? i / 3 : 2;  // the last row to cover byte i
    const int inRow = i - 3 * row;
    const uint8_t expected =
        i < 12 ? static_cast<uint8_t>(src[6 * row + inRow] & mask[inRow % 3]) : uint8_t{0xEE};
    EXPECT_EQ(dst[i], expected) << "byte " << i;
  }
}

TEST(AndConstC1, OneConstantOverEveryByte) {
  Image src(9, 3, 0);
  FillPattern(src.bytes, 5);
  Image dst(10, 3, 0xEE);
  ASSERT_EQ(AndConstC1Portable(src.data(), 9, 0x3C, dst.data(), 10, 7, 3), StatusOk);
  for (int32_t y = 0; y < 3; ++y) {
    for (int32_t i = 0; i < 10; ++i) {
      const uint8_t expected =
          i < 7 ? static_cast<uint8_t>(src.bytes[static_cast<size_t>(9 * y + i)] & 0x3C) : uint8_t{0xEE};
      ASSERT_EQ(dst.bytes[static_cast<size_t>(10 * y + i)], expected) << "row " << y << " byte " << i;
    }
  }
}

TEST(FrameLayout, RowStepRoundsTheProductUpToFour) {
  const struct {
    int32_t bytesPerPixel, width, step;
  } cases[] = {{3, 5, 16}, {3, 4, 12}, {3, 1, 4}, {4, 10, 40}, {1, 15, 16}, {3, 0, 0},
               {0, 9, 0},  {3, -1, 4}, {3, -5, -8}};
  for (const auto& c : cases) {
    EXPECT_EQ(RowStep(c.bytesPerPixel, c.width), c.step)
        << c.bytesPerPixel << " bytes x " << c.width << " pixels";
  }
}

TEST(FrameLayout, MaskKeepsByteTwoMinusChannel) {
  const uint8_t expected[3][3] = {{0, 0, 0xFF}, {0, 0xFF, 0}, {0xFF, 0, 0}};
  for (int32_t channel = 0; channel < 3; ++channel) {
    uint8_t mask[3] = {9, 9, 9};
    ChannelMask(channel, mask);
    EXPECT_EQ(std::memcmp(mask, expected[channel], 3), 0) << "channel " << channel;
  }
}

}  // namespace
