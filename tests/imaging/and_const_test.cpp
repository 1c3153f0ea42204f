// Every form of the AND primitives against the portable one, on layouts
// chosen to reach each path of the vector kernels: widths around their
// thresholds, every start offset modulo the widest vector, steps that move
// rows off alignment, in place, and rows that end at a no-access page.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <optional>
#include <sstream>
#include <vector>

#include "imaging/and_const.h"
#include "imaging/and_const_dispatch.h"
#include "imaging/architecture.h"
#include "imaging/form_table.h"
#include "tests/imaging/forced_form.h"
#include "tests/imaging/forms.h"
#include "tests/support/guarded_pages.h"
#include "tests/support/random_bytes.h"
#if VX_X86
#include "imaging/x86/streaming.h"
#endif

namespace {

// Three-byte forms read the first three bytes, four-byte forms all four,
// one-byte forms the first.
struct Constant {
  uint8_t bytes[4];
};

// Padding after a row's bytes: odd, even, and multiples of 16.
const int32_t kPads[] = {0, 1, 2, 3, 5, 13, 16, 17};
int32_t Pad(size_t i) { return kPads[i % 8]; }

std::string Hex(const uint8_t* p, size_t n) {
  std::ostringstream out;
  out << std::hex;
  for (size_t i = 0; i < n; ++i) out << (i ? " " : "") << int{p[i]};
  return out.str();
}

std::vector<int32_t> SweepWidths(int32_t upTo, std::initializer_list<int32_t> large) {
  std::vector<int32_t> widths;
  for (int32_t w = 1; w <= upTo; ++w) widths.push_back(w);
  widths.insert(widths.end(), large);
  return widths;
}

// What the tests sweep for a layout: the widths around its kernels'
// thresholds, the start offsets and the constants worth trying.
struct Sweep {
  std::vector<Constant> constants;
  std::vector<int32_t> everyWidth;    // with every pair of start offsets
  std::vector<int32_t> stepWidths;    // with steps and heights
  std::vector<size_t> stepOffsets;    // of the destination, there
  std::vector<int32_t> followWidths;  // rows with no gap between them
  std::vector<size_t> followOffsets;
  std::vector<int32_t> inPlaceWidths;
  std::vector<Constant> refusalConstants;
  std::vector<int32_t> guardWidths;
  std::vector<Constant> guardConstants;
};

Constant Same(uint8_t c) { return {{c, c, c, c}}; }

// Three- and four-byte pixels. Distinct bytes take the pixel kernels, equal
// ones the one-channel. The last two constants are equal in their first three
// bytes only: one-channel for three bytes, the pixel kernel for four.
const Sweep& PixelSweep() {
  static const Constant k[] = {
      {{0x0F, 0xF0, 0x3C, 0xA5}}, {{0x00, 0x00, 0xFF, 0x00}}, {{0xFF, 0xFF, 0xFF, 0xFF}},
      {{0x5A, 0x5A, 0x5A, 0x5A}}, {{0x00, 0x00, 0x00, 0x00}}, {{0xC3, 0x81, 0x7E, 0x18}},
      {{0xFF, 0x00, 0x00, 0xFF}}, {{0x5A, 0x5A, 0x5A, 0x00}},
  };
  static const Sweep sweep{
      {std::begin(k), std::end(k)},
      SweepWidths(130, {255, 256, 257, 1000, 1921}),
      {1, 3, 4, 5, 31, 32, 33, 48, 64, 100},
      {0, 1, 2, 8, 13, 24},
      {1, 2, 5, 11, 16, 21, 32, 33, 100, 321},
      {0, 1, 2, 6, 16, 31},
      SweepWidths(130, {1000}),
      {k[0], k[2], k[7]},
      {1,  2,  3,  4,  5,  7,  8,  11, 15, 16, 17,  31,  32,  33,  34,  35,
       40, 47, 48, 49, 63, 64, 65, 95, 96, 97, 127, 128, 129, 130, 200, 1000},
      {k[0], k[3], k[7]},
  };
  return sweep;
}

// One-byte pixels: longer rows in bytes, widths around the one-channel
// kernel's 16- and 64-byte steps.
const Sweep& ByteSweep() {
  static const Sweep sweep{
      {Same(0x00), Same(0xFF), Same(0x5A), Same(0xC3), Same(0x81)},
      SweepWidths(200, {255, 256, 257, 1000, 4099}),
      {1, 14, 15, 16, 17, 63, 64, 65, 127, 300},
      {0, 1, 2, 8, 15, 24},
      {1, 3, 15, 16, 17, 33, 100, 961},
      {0, 1, 15, 16, 31},
      SweepWidths(200, {1000}),
      {Same(0x5A)},
      SweepWidths(70, {100, 127, 128, 129, 1000, 3000}),
      {Same(0x5A), Same(0xFF)},
  };
  return sweep;
}

// One suite over every form of every layout.
class Forms : public ::testing::TestWithParam<Form> {
 protected:
  void SetUp() override {
    if (!ProcessorHas(GetParam().needs)) GTEST_SKIP() << "this processor lacks the instructions";
    if (GetParam().forcedForm != nullptr) {
      forced_.emplace(GetParam().forcedForm);
      ASSERT_TRUE(forced_->taken()) << "the switch did not select " << GetParam().forcedForm;
    }
  }
  void TearDown() override { forced_.reset(); }
  int32_t PixelBytes() const { return GetParam().pixelBytes; }
  size_t ConstantBytes() const { return static_cast<size_t>(PixelBytes()); }
  const Sweep& S() const { return PixelBytes() == 1 ? ByteSweep() : PixelSweep(); }
  const Constant& Pick(size_t pick) const { return S().constants[pick % S().constants.size()]; }
  Status Run(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
             int32_t dstStep, int32_t width, int32_t height) const {
    return GetParam().Run(src, srcStep, constant, dst, dstStep, width, height);
  }
  // Reports the first failing layout only: one fault breaks thousands.
  bool Agrees(const Layout& layout, const Constant& c) {
    const std::string diff = CompareForm(GetParam(), layout, c.bytes);
    if (diff.empty()) return true;
    ADD_FAILURE() << Describe(layout) << ", constant " << Hex(c.bytes, ConstantBytes()) << ": "
                  << diff;
    return false;
  }

 private:
  std::optional<ForcedForm> forced_;
};

TEST_P(Forms, MatchPortableForEveryWidthAndStartOffsets) {
  for (const int32_t w : S().everyWidth) {
    const int32_t row = w * PixelBytes();
    for (size_t so = 0; so < OffsetsFor(GetParam().needs); ++so) {
      for (size_t d = 0; d < OffsetsFor(GetParam().needs); ++d) {
        const Layout layout{w,
                            2,
                            row + Pad(static_cast<size_t>(w) + so),
                            row + Pad(static_cast<size_t>(w) + 3 * d + 1),
                            so,
                            d,
                            false};
        if (!Agrees(layout, Pick(static_cast<size_t>(w) + so + d))) return;
      }
    }
  }
}

// Steps that make successive rows choose their path and prologue anew,
// including a step shorter than the row.
TEST_P(Forms, MatchPortableForStepsAndHeights) {
  for (const int32_t w : S().stepWidths) {
    const int32_t row = w * PixelBytes();
    const int32_t steps[] = {
        row,        row + 1, row + 2, row + 7, (row + 15) / 16 * 16 + 16, row > 1 ? row - 1 : row,
        2 * row + 5};
    for (const int32_t h : {1, 2, 3, 5}) {
      for (const int32_t ss : steps) {
        for (const int32_t ds : steps) {
          for (const size_t so : {0u, 1u, 6u}) {
            for (const size_t d : S().stepOffsets) {
              const Layout layout{w, h, ss, ds, so, d, false};
              if (!Agrees(layout, Pick(static_cast<size_t>(ss + ds + h) + so + d))) return;
            }
          }
        }
      }
    }
  }
}

// Tall images whose rows follow one another with no gap: the vector passes
// then run across row ends at every phase of the constant's pattern. Next to
// them, the same images with a gap after each row of one image only, whose
// bytes must stay untouched, and the gapless image in place.
TEST_P(Forms, MatchPortableWhenRowsFollowOneAnother) {
  for (const int32_t w : S().followWidths) {
    const int32_t row = w * PixelBytes();
    for (const int32_t h : {2, 7, 64}) {
      for (const size_t d : S().followOffsets) {
        const Constant& c = Pick(static_cast<size_t>(w + h) + d);
        // Two of them with the source start kept while the destination's moves.
        const Layout layouts[] = {
            {w, h, row, row, d, d, false},     {w, h, row, row, 3, d, false},
            {w, h, row, row, 5, d, false},     {w, h, row + 1, row, d, d, false},
            {w, h, row, row + 4, d, d, false}, {w, h, row, row, d, d, true}};
        for (const Layout& layout : layouts) {
          if (!Agrees(layout, c)) return;
        }
      }
    }
  }
}

TEST_P(Forms, MatchPortableInPlace) {
  const size_t count = S().constants.size();
  for (const int32_t w : S().inPlaceWidths) {
    for (size_t off = 0; off < OffsetsFor(GetParam().needs); ++off) {
      for (size_t k = 0; k < count; ++k) {
        const int32_t step = w * PixelBytes() + Pad(static_cast<size_t>(w) + off + k);
        if (!Agrees({w, 3, step, step, off, off, true}, S().constants[k])) return;
      }
    }
  }
}

TEST_P(Forms, KnownPixels) {
  // Three-byte forms take the first three bytes of each column, one-byte
  // forms the first.
  struct Case {
    uint8_t pixel[4];
    uint8_t constant[4];
    uint8_t expected[4];
  };
  const Case cases[] = {
      {{0x10, 0x20, 0x30, 0x40}, {0x00, 0x00, 0xFF, 0x00}, {0x00, 0x00, 0x30, 0x00}},
      {{0x10, 0x20, 0x30, 0x40}, {0x00, 0xFF, 0x00, 0x00}, {0x00, 0x20, 0x00, 0x00}},
      {{0x10, 0x20, 0x30, 0x40}, {0xFF, 0x00, 0x00, 0xFF}, {0x10, 0x00, 0x00, 0x40}},
      {{0xAB, 0xCD, 0xEF, 0x01}, {0x0F, 0x0F, 0x0F, 0x0F}, {0x0B, 0x0D, 0x0F, 0x01}},
      {{0xAB, 0xCD, 0xEF, 0x12}, {0xFF, 0xFF, 0xFF, 0xFF}, {0xAB, 0xCD, 0xEF, 0x12}},
      {{0xAB, 0xCD, 0xEF, 0x12}, {0x00, 0x00, 0x00, 0x00}, {0x00, 0x00, 0x00, 0x00}},
      {{0xAB, 0xCD, 0xEF, 0x12}, {0xFF, 0xFF, 0xFF, 0x00}, {0xAB, 0xCD, 0xEF, 0x00}},
      {{0xFF, 0xFF, 0xFF, 0xFF}, {0xF0, 0x3C, 0x81, 0x7E}, {0xF0, 0x3C, 0x81, 0x7E}},
  };
  const size_t bytes = ConstantBytes();
  // One pixel, and a row long enough for the vector loops.
  for (const int32_t width : {1, 70}) {
    for (const Case& c : cases) {
      alignas(16) uint8_t src[70 * 4];
      alignas(16) uint8_t dst[70 * 4 + 1];
      const size_t row = static_cast<size_t>(width) * bytes;
      for (size_t i = 0; i < row; i += bytes) std::memcpy(src + i, c.pixel, bytes);
      std::memset(dst, 0xEE, sizeof dst);
      const int32_t step = static_cast<int32_t>(row);
      ASSERT_EQ(Run(src, step, c.constant, dst, step, width, 1), StatusOk);
      for (size_t i = 0; i < row; i += bytes) {
        ASSERT_EQ(Hex(dst + i, bytes), Hex(c.expected, bytes))
            << "pixel " << i / bytes << " of " << width << ", " << Hex(c.pixel, bytes) << " AND "
            << Hex(c.constant, bytes);
      }
      ASSERT_EQ(dst[row], 0xEE) << "the byte after the row was written, width " << width;
    }
  }
}

struct Refusal {
  const char* what;
  bool nullSrc, nullConstant, nullDst;
  int32_t srcStep, dstStep, width, height;
  Status expected;
};

// The first failing check decides: null before step before size.
const Refusal kRefusals[] = {
    {"null source", true, false, false, 16, 16, 4, 2, StatusNullPointer},
    {"null constant", false, true, false, 16, 16, 4, 2, StatusNullPointer},
    {"null destination", false, false, true, 16, 16, 4, 2, StatusNullPointer},
    {"null source and width 0", true, false, false, 16, 16, 0, 2, StatusNullPointer},
    {"null destination and step 0", false, false, true, 16, 0, 4, 2, StatusNullPointer},
    {"null source and step 0", true, false, false, 0, 16, 4, 2, StatusNullPointer},
    {"source step 0", false, false, false, 0, 16, 4, 2, StatusStepError},
    {"destination step 0", false, false, false, 16, 0, 4, 2, StatusStepError},
    {"source step 0 and height 0", false, false, false, 0, 16, 4, 0, StatusStepError},
    {"bottom-up destination", false, false, false, 16, -16, 4, 2, StatusStepError},
    {"most negative source step", false, false, false, INT32_MIN, 16, 4, 2, StatusStepError},
    {"width 0", false, false, false, 16, 16, 0, 2, StatusSizeError},
    {"width -1", false, false, false, 16, 16, -1, 2, StatusSizeError},
    {"height 0", false, false, false, 16, 16, 4, 0, StatusSizeError},
    {"height -5", false, false, false, 16, 16, 4, -5, StatusSizeError},
    {"most negative height", false, false, false, 16, 16, 4, INT32_MIN, StatusSizeError},
};

TEST_P(Forms, RefuseBadArgumentsTouchingNothing) {
  for (const Refusal& r : kRefusals) {
    if (r.nullConstant && PixelBytes() == 1) continue;  // the constant is a value there
    for (const Constant& c : S().refusalConstants) {
      uint8_t src[64], dst[64];
      RandomBytes(1).Fill(src, sizeof src);
      std::memset(dst, 0xEE, sizeof dst);
      const std::vector<uint8_t> srcBefore(src, src + sizeof src);
      const Status got =
          Run(r.nullSrc ? nullptr : src, r.srcStep, r.nullConstant ? nullptr : c.bytes,
              r.nullDst ? nullptr : dst, r.dstStep, r.width, r.height);
      EXPECT_EQ(got, r.expected) << r.what << ", constant " << Hex(c.bytes, ConstantBytes());
      for (const uint8_t b : dst) ASSERT_EQ(b, 0xEE) << r.what << ": the destination was written";
      EXPECT_TRUE(std::equal(srcBefore.begin(), srcBefore.end(), src))
          << r.what << ": the source was written";
    }
  }
}

// The three- and four-byte forms alone: one-byte rows of any width fit.
class MultiBytePixels : public Forms {};

// Rows whose byte count does not fit 32 bits. Three equal bytes go to the
// one-channel checks with width * 3 bytes, which refuse a negative count;
// four-byte forms refuse such a width whatever the constant.
TEST_P(MultiBytePixels, RefuseAWidthPastTheRange) {
  struct Case {
    int32_t pixelBytes;
    int32_t width;
    Constant constant;
  };
  const std::vector<Constant>& k = PixelSweep().constants;
  const Case cases[] = {
      {3, 715827883, k[2]},
      {4, kMaxWidthC4 + 1, k[0]},
      {4, kMaxWidthC4 + 1, k[2]},
      {4, INT32_MAX, k[7]},
  };
  for (const Case& c : cases) {
    if (c.pixelBytes != PixelBytes()) continue;
    uint8_t src[16] = {}, dst[16];
    std::memset(dst, 0xEE, sizeof dst);
    EXPECT_EQ(Run(src, 16, c.constant.bytes, dst, 16, c.width, 1), StatusSizeError)
        << "width " << c.width << ", constant " << Hex(c.constant.bytes, ConstantBytes());
    for (const uint8_t b : dst) ASSERT_EQ(b, 0xEE) << "the destination was written";
  }
}

// Expected bytes computed directly, for memory a reference form cannot share.
std::string CheckGuarded(const uint8_t* src, int32_t srcStep, const uint8_t* dst, int32_t dstStep,
                         const std::vector<uint8_t>& dstBefore, const uint8_t* dstWindow,
                         size_t rowBytes, int32_t height, const uint8_t* constant, size_t period) {
  std::vector<uint8_t> expected = dstBefore;
  const size_t lead = static_cast<size_t>(dst - dstWindow);
  for (int32_t y = 0; y < height; ++y) {
    for (size_t i = 0; i < rowBytes; ++i) {
      expected[lead + static_cast<size_t>(dstStep) * static_cast<size_t>(y) + i] =
          static_cast<uint8_t>(src[static_cast<size_t>(srcStep) * static_cast<size_t>(y) + i] &
                               constant[i % period]);
    }
  }
  for (size_t i = 0; i < expected.size(); ++i) {
    if (dstWindow[i] != expected[i]) {
      std::ostringstream out;
      out << "byte " << static_cast<long>(i) - static_cast<long>(lead)
          << " from the destination's start: expected 0x" << std::hex << int{expected[i]}
          << ", got 0x" << int{dstWindow[i]};
      return out.str();
    }
  }
  return {};
}

// Two rows; the second ends exactly at a no-access page in both images.
// The padding moves the first row over every start offset modulo 16.
template <typename Run>
void RowsEndingAtAGuard(const std::vector<int32_t>& widths, size_t bytesPerUnit,
                        const uint8_t* constant, size_t period, Run run) {
  GuardedPages srcRegion(16384), dstRegion(16384);
  for (const int32_t w : widths) {
    const size_t rowBytes = static_cast<size_t>(w) * bytesPerUnit;
    for (int32_t sp = 0; sp < 16; ++sp) {
      for (int32_t dp = 0; dp < 16; ++dp) {
        const int32_t srcStep = static_cast<int32_t>(rowBytes) + sp;
        const int32_t dstStep = static_cast<int32_t>(rowBytes) + dp;
        uint8_t* src = srcRegion.end() - rowBytes - static_cast<size_t>(srcStep);
        uint8_t* dst = dstRegion.end() - rowBytes - static_cast<size_t>(dstStep);
        RandomBytes bytes(static_cast<uint64_t>(w * 256 + sp * 16 + dp));
        bytes.Fill(src, static_cast<size_t>(srcRegion.end() - src));
        uint8_t* window = dst - 32;
        bytes.Fill(window, static_cast<size_t>(dstRegion.end() - window));
        const std::vector<uint8_t> before(window, dstRegion.end());
        const Status status = run(src, srcStep, dst, dstStep, w, 2);
        const std::string diff = status != StatusOk
                                     ? "status " + std::to_string(status)
                                     : CheckGuarded(src, srcStep, dst, dstStep, before, window,
                                                    rowBytes, 2, constant, period);
        if (!diff.empty()) {
          ADD_FAILURE() << "width " << w << ", source step " << srcStep << ", destination step "
                        << dstStep << ": " << diff;
          return;
        }
      }
    }
  }
  // One row starting right after a no-access page, at each offset from it.
  for (const int32_t w : widths) {
    const size_t rowBytes = static_cast<size_t>(w) * bytesPerUnit;
    for (size_t off = 0; off < 32; ++off) {
      uint8_t* src = srcRegion.begin() + off;
      uint8_t* dst = dstRegion.begin() + off;
      RandomBytes bytes(static_cast<uint64_t>(w) * 16 + off);
      bytes.Fill(src, rowBytes);
      bytes.Fill(dstRegion.begin(), rowBytes + 32);
      const std::vector<uint8_t> before(dstRegion.begin(), dstRegion.begin() + rowBytes + 32);
      const int32_t step = static_cast<int32_t>(rowBytes);
      const Status status = run(src, step, dst, step, w, 1);
      const std::string diff = status != StatusOk
                                   ? "status " + std::to_string(status)
                                   : CheckGuarded(src, step, dst, step, before, dstRegion.begin(),
                                                  rowBytes, 1, constant, period);
      if (!diff.empty()) {
        ADD_FAILURE() << "width " << w << " right after a guard page at offset " << off << ": "
                      << diff;
        return;
      }
    }
  }
}

TEST_P(Forms, NeverTouchBeyondTheRows) {
  for (const Constant& c : S().guardConstants) {
    RowsEndingAtAGuard(S().guardWidths, ConstantBytes(), c.bytes, ConstantBytes(),
                       [&](const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds, int32_t w,
                           int32_t h) { return Run(s, ss, c.bytes, d, ds, w, h); });
  }
}

// A destination step shorter than a row is accepted; rows then overlap and
// are done in order, so each later row overwrites the earlier one's tail.
TEST(PortableForm, RowsInOrderWhenTheStepIsShorterThanTheRow) {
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

#if VX_X86
// The entries that pick their stores by size, on images just past the
// threshold: the non-temporal path of each through the entry a frame takes,
// with gaps between rows, without, and in place.
TEST(BySize, ImagesPastTheThresholdGiveThePortableBytes) {
  size_t formsRun = 0;
  for (const FormEntry& entry : kForms) {
    if (!entry.storesBySize || !ProcessorHas(entry.needs)) continue;
    ++formsRun;
    const Form forms[] = {{entry.name, 3, entry.needs, entry.c3},
                          {entry.name, 4, entry.needs, entry.c4}};
    for (const Form& form : forms) {
      const int32_t width = 4096;
      const int32_t row = width * form.pixelBytes;
      const int32_t height =
          static_cast<int32_t>(StreamingThreshold() / static_cast<uint32_t>(row) + 2);
      const Layout layouts[] = {{width, height, row + 4, row + 4, 5, 8, false},
                                {width, height, row, row, 1, 3, false},
                                {width - 1, height, row, row, 0, 16, false},
                                {width, height, row, row, 2, 2, true}};
      for (const Layout& layout : layouts) {
        // Three-channel, one-channel.
        for (const Constant& c : {PixelSweep().constants[0], PixelSweep().constants[3]}) {
          const std::string diff = CompareForm(form, layout, c.bytes);
          EXPECT_TRUE(diff.empty())
              << form.name << ", " << form.pixelBytes << " bytes a pixel, " << Describe(layout)
              << ", constant " << Hex(c.bytes, 4) << ": " << diff;
        }
      }
    }
  }
  if (formsRun == 0) GTEST_SKIP() << "this processor lacks the instructions";
}
#endif

std::string FormName(const ::testing::TestParamInfo<Form>& info) { return info.param.name; }

INSTANTIATE_TEST_SUITE_P(AndConstC3, Forms, ::testing::ValuesIn(AllC3Forms()), FormName);
INSTANTIATE_TEST_SUITE_P(AndConstC4, Forms, ::testing::ValuesIn(AllC4Forms()), FormName);
INSTANTIATE_TEST_SUITE_P(AndConstC1, Forms, ::testing::ValuesIn(AllC1Forms()), FormName);
INSTANTIATE_TEST_SUITE_P(AndConstC3, MultiBytePixels, ::testing::ValuesIn(AllC3Forms()), FormName);
INSTANTIATE_TEST_SUITE_P(AndConstC4, MultiBytePixels, ::testing::ValuesIn(AllC4Forms()), FormName);

}  // namespace
