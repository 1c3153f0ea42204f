// Every form of the AND primitives (one, three and four bytes a pixel)
// against the portable one on random images, steps, start offsets, constants
// and argument faults, through the tests' comparison. Each image ends exactly
// at the end of its allocation, so the sanitizer sees any access past a
// row's last byte; bytes outside the rows must stay as they were.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstring>
#include <string>
#include <vector>

#include "fuzz/finding.h"
#include "tests/imaging/forms.h"

namespace {

// Every entry of the dispatch table (the same calls AndConstC3 hands on) and
// every one-channel and four-byte entry of kForms this processor can run;
// AndConstC3 itself only with the form it selected, which the table holds.
std::vector<Form> Available() {
  std::vector<Form> forms;
  for (const std::vector<Form>* layout : {&AllC3Forms(), &AllC4Forms(), &AllC1Forms()}) {
    for (const Form& form : *layout) {
      if (form.forcedForm == nullptr && ProcessorHas(form.needs)) forms.push_back(form);
    }
  }
  return forms;
}

// Small, zero and negative values, null addresses: every form must answer
// like the portable one and touch nothing.
void CheckRefusal(const std::vector<Form>& forms, FuzzedDataProvider& in) {
  const int32_t srcStep = in.ConsumeIntegralInRange<int32_t>(-2, 2) * 16;
  const int32_t dstStep = in.ConsumeIntegralInRange<int32_t>(-2, 2) * 16;
  const int32_t width = in.ConsumeIntegralInRange<int32_t>(-2, 2);
  const int32_t height = in.ConsumeIntegralInRange<int32_t>(-2, 2);
  const uint8_t nulls = in.ConsumeIntegral<uint8_t>();
  uint8_t constant[4] = {1, 2, 3, 4};
  if (in.ConsumeBool()) constant[1] = constant[2] = constant[3] = constant[0];
  uint8_t src[96] = {}, dst[96];
  const uint8_t* s = (nulls & 1) ? nullptr : src;
  uint8_t* d = (nulls & 4) ? nullptr : dst;
  for (const Form& form : forms) {
    // The one-byte forms take the constant as a value, never null.
    const uint8_t* k = (nulls & 2) && form.pixelBytes != 1 ? nullptr : constant;
    std::memset(dst, 0xEE, sizeof dst);
    const Status expected =
        PortableForm(form.pixelBytes).Run(s, srcStep, k, d, dstStep, width, height);
    std::memset(dst, 0xEE, sizeof dst);
    const Status got = form.Run(s, srcStep, k, d, dstStep, width, height);
    if (got != expected) {
      Finding(form.name + " (" + std::to_string(form.pixelBytes) + " bytes): status " +
              std::to_string(got) + ", expected the portable form's " + std::to_string(expected));
    }
    for (size_t i = 0; expected != StatusOk && i < sizeof dst; ++i) {
      if (dst[i] != 0xEE)
        Finding(form.name + ": a refused call wrote destination byte " + std::to_string(i));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::vector<Form> forms = Available();
  FuzzedDataProvider in(data, size);
  if (in.ConsumeIntegralInRange<int>(0, 15) == 0) {
    CheckRefusal(forms, in);
    return 0;
  }
  const int32_t kPixelBytes[] = {1, 3, 4};
  const int32_t pixelBytes = kPixelBytes[in.ConsumeIntegralInRange<int>(0, 2)];
  Layout layout{};
  layout.inPlace = in.ConsumeIntegralInRange<int>(0, 3) == 0;
  layout.width = in.ConsumeIntegralInRange<int32_t>(1, 2100 / pixelBytes);
  layout.height = in.ConsumeIntegralInRange<int32_t>(1, 5);
  const int32_t rowBytes = layout.width * pixelBytes;
  // Steps from one byte (rows overlapping) to well past the row.
  auto step = [&] {
    return in.ConsumeBool() ? rowBytes + in.ConsumeIntegralInRange<int32_t>(0, 40)
                            : in.ConsumeIntegralInRange<int32_t>(1, rowBytes + 40);
  };
  layout.srcStep = step();
  // In place, or rows of the destination overlapping one another, only make
  // sense on separate or coinciding rows.
  layout.dstStep = layout.inPlace ? layout.srcStep : step();
  if (layout.inPlace && layout.srcStep < rowBytes) layout.dstStep = layout.srcStep = rowBytes;
  // Every offset modulo 32, the widest vector.
  layout.srcOffset = in.ConsumeIntegralInRange<size_t>(0, 31);
  layout.dstOffset = layout.inPlace ? layout.srcOffset : in.ConsumeIntegralInRange<size_t>(0, 31);
  uint8_t constant[4];
  for (uint8_t& b : constant) b = in.ConsumeIntegral<uint8_t>();
  // Equal bytes take the one-channel path; the first three alone equal
  // separate three- from four-byte pixels.
  const int equal = in.ConsumeIntegralInRange<int>(0, 5);
  if (equal == 0) constant[1] = constant[2] = constant[3] = constant[0];
  if (equal == 1) constant[1] = constant[2] = constant[0];
  for (const Form& form : forms) {
    if (form.pixelBytes != pixelBytes) continue;
    const std::string diff = CompareForm(form, layout, constant, Around::NothingAfter);
    if (!diff.empty()) {
      Finding(form.name + " (" + std::to_string(pixelBytes) + " bytes), " + Describe(layout) +
              ": " + diff);
    }
  }
  return 0;
}
