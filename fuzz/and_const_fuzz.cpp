// Every form of the AND primitives (one, three and four bytes a pixel)
// against the portable one on random images, steps, start offsets, constants
// and argument faults. Each image ends exactly at the end of its allocation,
// so the sanitizer sees any access past a row's last byte; bytes outside the
// rows must stay as they were.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "and_const.h"
#include "and_const_dispatch.h"
#include "form_choice.h"
#include "form_table.h"

namespace {

// An allocation of exactly offset + span bytes, 32-byte aligned.
class Image {
 public:
  Image(size_t offset, size_t span)
      : size_(offset + span),
        base_(static_cast<uint8_t*>(::operator new (size_ == 0 ? 1 : size_, std::align_val_t{32}))),
        offset_(offset) {}
  ~Image() { ::operator delete (base_, std::align_val_t{32}); }
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  uint8_t* data() const { return base_ + offset_; }
  uint8_t* all() const { return base_; }
  size_t size() const { return size_; }

 private:
  size_t size_;
  uint8_t* base_;
  size_t offset_;
};

[[noreturn]] void Fail(const std::string& form, const char* what, size_t at) {
  std::fprintf(stderr, "%s: %s (byte %zu of the destination allocation)\n", form.c_str(), what, at);
  std::abort();
}

struct Forms {
  std::vector<std::pair<std::string, AndConstC3Form>> c3;
  std::vector<std::pair<std::string, AndConstC4Form>> c4;
  std::vector<std::pair<std::string, AndConstC1Form>> c1;
};

// Every entry of the dispatch table (the same calls AndConstC3 hands on) and
// every one-channel and four-byte entry of kForms this processor can run.
Forms Available() {
  const ProcessorFeatures features = ThisProcessorFeatures();
  Forms f;
  for (int32_t v = 0; v < kVariantCount; ++v) {
    if (VariantRuns(v, features)) {
      f.c3.push_back({"variant " + std::to_string(v), AndConstC3Variants[v]});
    }
  }
  for (const FormEntry& form : kForms) {
    if (!Provides(features, form.needs)) continue;
    if (form.c4 != nullptr) f.c4.push_back({std::string("four-byte ") + form.name, form.c4});
    if (form.variant != 0) f.c1.push_back({std::string("one-channel ") + form.name, form.c1});
  }
  return f;
}

size_t Span(int32_t step, int32_t height, size_t rowBytes) {
  return static_cast<size_t>(step) * static_cast<size_t>(height - 1) + rowBytes;
}

struct Case {
  int32_t pixelBytes;  // 1, 3 or 4
  bool inPlace;
  int32_t width, height, srcStep, dstStep;
  size_t srcOffset, dstOffset;
  uint8_t constant[4];
  std::vector<uint8_t> pixels;
};

// Runs `run` on fresh copies of the case's images and returns the
// destination allocation and the status; `before`, when given, receives the
// destination as it was before the call.
template <typename Run>
std::vector<uint8_t> RunOn(const Case& c, size_t rowBytes, Run run, Status& status,
                           std::vector<uint8_t>* before = nullptr) {
  const size_t dstSpan = Span(c.dstStep, c.height, rowBytes);
  Image dst(c.dstOffset, dstSpan);
  for (size_t i = 0; i < dst.size(); ++i) dst.all()[i] = static_cast<uint8_t>(i * 7 + 1);
  if (c.inPlace) {
    for (size_t i = 0; i < dstSpan; ++i) dst.data()[i] = c.pixels[i % c.pixels.size()];
    if (before != nullptr) before->assign(dst.all(), dst.all() + dst.size());
    status = run(dst.data(), c.dstStep, dst.data(), c.dstStep);
  } else {
    const size_t srcSpan = Span(c.srcStep, c.height, rowBytes);
    Image src(c.srcOffset, srcSpan);
    for (size_t i = 0; i < srcSpan; ++i) src.data()[i] = c.pixels[i % c.pixels.size()];
    if (before != nullptr) before->assign(dst.all(), dst.all() + dst.size());
    status = run(src.data(), c.srcStep, dst.data(), c.dstStep);
  }
  return {dst.all(), dst.all() + dst.size()};
}

void Compare(const std::string& form, const std::vector<uint8_t>& got, Status gotStatus,
             const std::vector<uint8_t>& expected, Status expectedStatus) {
  if (gotStatus != expectedStatus) Fail(form, "status differs from the portable form's", 0);
  for (size_t i = 0; i < got.size(); ++i) {
    if (got[i] != expected[i]) Fail(form, "byte differs from the portable form's", i);
  }
}

// Every form of one layout against its portable form on the case's images.
template <typename Form, typename Call>
void CompareForms(const Case& c, size_t rowBytes, Form portable,
                  const std::vector<std::pair<std::string, Form>>& forms, Call call,
                  std::vector<uint8_t>& expected, Status& expectedStatus,
                  std::vector<uint8_t>& before) {
  expected = RunOn(
      c, rowBytes,
      [&](const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds) {
        return call(portable, s, ss, d, ds);
      },
      expectedStatus, &before);
  for (const auto& entry : forms) {
    const Form form = entry.second;
    Status status;
    const std::vector<uint8_t> got = RunOn(
        c, rowBytes,
        [&](const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds) {
          return call(form, s, ss, d, ds);
        },
        status);
    Compare(entry.first, got, status, expected, expectedStatus);
  }
}

void CheckValid(const Forms& forms, const Case& c) {
  const size_t rowBytes = static_cast<size_t>(c.width) * static_cast<size_t>(c.pixelBytes);
  Status expectedStatus;
  std::vector<uint8_t> expected, before;
  auto pixels = [&](AndConstC3Form form, const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds) {
    return form(s, ss, c.constant, d, ds, c.width, c.height);
  };
  if (c.pixelBytes == 3) {
    CompareForms(c, rowBytes, AndConstC3Portable, forms.c3, pixels, expected, expectedStatus,
                 before);
  } else if (c.pixelBytes == 4) {
    CompareForms(c, rowBytes, AndConstC4Portable, forms.c4, pixels, expected, expectedStatus,
                 before);
  } else {
    CompareForms(
        c, rowBytes, AndConstC1Portable, forms.c1,
        [&](AndConstC1Form form, const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds) {
          return form(s, ss, c.constant[0], d, ds, c.width, c.height);
        },
        expected, expectedStatus, before);
  }
  if (expectedStatus != StatusOk) Fail("portable", "refused valid arguments", 0);
  // Outside the rows nothing changes: bytes before the image and between rows.
  std::vector<bool> inRow(expected.size(), false);
  for (int32_t y = 0; y < c.height; ++y) {
    const size_t start = c.dstOffset + static_cast<size_t>(c.dstStep) * static_cast<size_t>(y);
    for (size_t i = 0; i < rowBytes; ++i) inRow[start + i] = true;
  }
  for (size_t i = 0; i < expected.size(); ++i) {
    if (!inRow[i] && expected[i] != before[i]) {
      Fail("portable", "a byte outside the rows changed", i);
    }
  }
}

// Small, zero and negative values, null addresses: every form must answer
// like the portable one and touch nothing.
void CheckRefusal(const Forms& forms, FuzzedDataProvider& in) {
  const int32_t srcStep = in.ConsumeIntegralInRange<int32_t>(-2, 2) * 16;
  const int32_t dstStep = in.ConsumeIntegralInRange<int32_t>(-2, 2) * 16;
  const int32_t width = in.ConsumeIntegralInRange<int32_t>(-2, 2);
  const int32_t height = in.ConsumeIntegralInRange<int32_t>(-2, 2);
  const uint8_t nulls = in.ConsumeIntegral<uint8_t>();
  uint8_t constant[4] = {1, 2, 3, 4};
  if (in.ConsumeBool()) constant[1] = constant[2] = constant[3] = constant[0];
  uint8_t src[96] = {}, dst[96];
  std::memset(dst, 0xEE, sizeof dst);
  const uint8_t* s = (nulls & 1) ? nullptr : src;
  const uint8_t* k = (nulls & 2) ? nullptr : constant;
  uint8_t* d = (nulls & 4) ? nullptr : dst;
  auto untouched = [&](const std::string& name) {
    for (size_t i = 0; i < sizeof dst; ++i) {
      if (dst[i] != 0xEE) Fail(name, "a refused call wrote the destination", i);
    }
  };
  const Status expected3 = AndConstC3Portable(s, srcStep, k, d, dstStep, width, height);
  for (const auto& [name, form] : forms.c3) {
    if (form(s, srcStep, k, d, dstStep, width, height) != expected3) {
      Fail(name, "status differs from the portable form's", 0);
    }
    if (expected3 != StatusOk) untouched(name);
  }
  const Status expected4 = AndConstC4Portable(s, srcStep, k, d, dstStep, width, height);
  for (const auto& [name, form] : forms.c4) {
    if (form(s, srcStep, k, d, dstStep, width, height) != expected4) {
      Fail(name, "status differs from the portable form's", 0);
    }
    if (expected4 != StatusOk) untouched(name);
  }
  const Status expected1 = AndConstC1Portable(s, srcStep, constant[0], d, dstStep, width, height);
  for (const auto& [name, form] : forms.c1) {
    if (form(s, srcStep, constant[0], d, dstStep, width, height) != expected1) {
      Fail(name, "status differs from the portable form's", 0);
    }
    if (expected1 != StatusOk) untouched(name);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Forms forms = Available();
  FuzzedDataProvider in(data, size);
  if (in.ConsumeIntegralInRange<int>(0, 15) == 0) {
    CheckRefusal(forms, in);
    return 0;
  }
  Case c;
  const int32_t kPixelBytes[] = {1, 3, 4};
  c.pixelBytes = kPixelBytes[in.ConsumeIntegralInRange<int>(0, 2)];
  c.inPlace = in.ConsumeIntegralInRange<int>(0, 3) == 0;
  c.width = in.ConsumeIntegralInRange<int32_t>(1, 2100 / c.pixelBytes);
  c.height = in.ConsumeIntegralInRange<int32_t>(1, 5);
  const int32_t rowBytes = c.width * c.pixelBytes;
  // Steps from one byte (rows overlapping) to well past the row.
  auto step = [&] {
    return in.ConsumeBool() ? rowBytes + in.ConsumeIntegralInRange<int32_t>(0, 40)
                            : in.ConsumeIntegralInRange<int32_t>(1, rowBytes + 40);
  };
  c.srcStep = step();
  // In place, or rows of the destination overlapping one another, only make
  // sense on separate or coinciding rows.
  c.dstStep = c.inPlace ? c.srcStep : step();
  if (c.inPlace && c.srcStep < rowBytes) c.dstStep = c.srcStep = rowBytes;
  // Every offset modulo 32, the widest vector.
  c.srcOffset = in.ConsumeIntegralInRange<size_t>(0, 31);
  c.dstOffset = c.inPlace ? c.srcOffset : in.ConsumeIntegralInRange<size_t>(0, 31);
  for (uint8_t& b : c.constant) b = in.ConsumeIntegral<uint8_t>();
  // Equal bytes take the one-channel path; the first three alone equal
  // separate three- from four-byte pixels.
  const int equal = in.ConsumeIntegralInRange<int>(0, 5);
  if (equal == 0) c.constant[1] = c.constant[2] = c.constant[3] = c.constant[0];
  if (equal == 1) c.constant[1] = c.constant[2] = c.constant[0];
  c.pixels = in.ConsumeRemainingBytes<uint8_t>();
  if (c.pixels.empty()) c.pixels = {0xA5, 0x5A, 0xFF, 0x00, 0x3C};
  CheckValid(forms, c);
  return 0;
}
