#include "forms.h"

#include <cstring>
#include <sstream>

#include "and_const_dispatch.h"
#include "form_choice.h"
#include "tests/support/plane.h"

namespace {

size_t Span(int32_t step, int32_t height, size_t rowBytes) {
  return static_cast<size_t>(step) * static_cast<size_t>(height - 1) + rowBytes;
}

// Which window bytes lie in some row's pixels.
std::vector<bool> Covered(size_t windowSize, int32_t step, int32_t height, size_t rowBytes) {
  std::vector<bool> covered(windowSize, false);
  for (int32_t y = 0; y < height; ++y) {
    const size_t start = kPlaneMargin + static_cast<size_t>(step) * static_cast<size_t>(y);
    for (size_t i = 0; i < rowBytes; ++i) covered[start + i] = true;
  }
  return covered;
}

std::string FirstDifference(const Plane& got, const Plane& expected, const Plane& original,
                            const std::vector<bool>& covered) {
  for (size_t i = 0; i < got.windowSize(); ++i) {
    const uint8_t g = got.window()[i];
    const uint8_t e = covered[i] ? expected.window()[i] : original.window()[i];
    if (g != e) {
      std::ostringstream out;
      const long at = static_cast<long>(i) - static_cast<long>(kPlaneMargin);
      out << "byte " << at << " from the destination's start ("
          << (covered[i] ? "a pixel" : "outside the rows") << "): expected 0x" << std::hex << int{e}
          << ", got 0x" << int{g};
      return out.str();
    }
  }
  return {};
}

// Runs `apply(src, dst)` against `reference(src, dst)` on equal images.
template <typename Apply, typename Reference>
std::string Compare(const Layout& layout, size_t rowBytes, Apply apply, Reference reference) {
  const uint64_t seed = static_cast<uint64_t>(layout.width) * 1000003u +
                        static_cast<uint64_t>(layout.height) * 7919u + layout.srcOffset * 131u +
                        layout.dstOffset * 17u + static_cast<uint64_t>(layout.srcStep) * 3u +
                        static_cast<uint64_t>(layout.dstStep);
  Bytes bytes(seed);
  const size_t dstSpan = Span(layout.dstStep, layout.height, rowBytes);
  Plane original(dstSpan, layout.dstOffset);
  bytes.Fill(original.storage.data(), original.storage.size());
  // Copies of a vector keep their storage's alignment only by luck: each
  // plane is placed anew and the window copied in.
  Plane got(dstSpan, layout.dstOffset), expected(dstSpan, layout.dstOffset);
  std::memcpy(got.image() - kPlaneMargin, original.window(), original.windowSize());
  std::memcpy(expected.image() - kPlaneMargin, original.window(), original.windowSize());

  Status formStatus, referenceStatus;
  if (layout.inPlace) {
    formStatus = apply(got.image(), layout.dstStep, got.image(), layout.dstStep);
    referenceStatus = reference(expected.image(), layout.dstStep, expected.image(), layout.dstStep);
  } else {
    Plane src(Span(layout.srcStep, layout.height, rowBytes), layout.srcOffset);
    bytes.Fill(src.storage.data(), src.storage.size());
    const std::vector<uint8_t> srcBefore = src.storage;
    formStatus = apply(src.image(), layout.srcStep, got.image(), layout.dstStep);
    if (src.storage != srcBefore) return "the source was written";
    referenceStatus = reference(src.image(), layout.srcStep, expected.image(), layout.dstStep);
  }
  if (formStatus != referenceStatus || formStatus != StatusOk) {
    std::ostringstream out;
    out << "status: expected " << referenceStatus << " (and StatusOk), got " << formStatus;
    return out.str();
  }
  return FirstDifference(got, expected, original,
                         Covered(got.windowSize(), layout.dstStep, layout.height, rowBytes));
}

}  // namespace

namespace {

// Test names take letters, digits and underscores only.
std::string Label(const std::string& prefix, const char* name) {
  std::string label = prefix;
  for (const char* c = name; *c != '\0'; ++c) label += *c == '-' ? '_' : *c;
  return label;
}

}  // namespace

const std::vector<PixelForm>& AllC3Forms() {
  static const std::vector<PixelForm> forms = [] {
    std::vector<PixelForm> f;
    for (int32_t v = 0; v < kVariantCount; ++v) {
      const FormEntry* form = FormOfVariant(v);
      const std::string name = v == form->variant
                                   ? form->name
                                   : std::string(form->name) + "_variant" + std::to_string(v);
      f.push_back({Label("", name.c_str()), AndConstC3Variants[v], form->needs, 3});
    }
    // Through the dispatch entry, with the form chosen as at attach.
    for (const FormEntry& e : kForms) {
      f.push_back({Label("dispatch_", e.name), AndConstC3, e.needs, 3, e.name});
    }
    return f;
  }();
  return forms;
}

const std::vector<PixelForm>& AllC4Forms() {
  static const std::vector<PixelForm> forms = [] {
    std::vector<PixelForm> f;
    for (const FormEntry& e : kForms) {
      if (e.c4 != nullptr) f.push_back({Label("", e.name), e.c4, e.needs, 4});
    }
    f.push_back({"best", BestAndConstC4Form(), Needs::Nothing, 4});
    return f;
  }();
  return forms;
}

const std::vector<C1Form>& AllC1Forms() {
  static const std::vector<C1Form> forms = [] {
    std::vector<C1Form> f;
    for (const FormEntry& e : kForms) f.push_back({Label("", e.name), e.c1, e.needs});
    return f;
  }();
  return forms;
}

bool ProcessorHas(Needs needs) { return Provides(ThisProcessorFeatures(), needs); }

std::string Describe(const Layout& l) {
  std::ostringstream out;
  out << "width " << l.width << ", height " << l.height << ", source step " << l.srcStep
      << " at offset " << l.srcOffset << ", destination step " << l.dstStep << " at offset "
      << l.dstOffset << (l.inPlace ? ", in place" : "");
  return out.str();
}

std::string ComparePixels(const PixelForm& form, const Layout& layout, const uint8_t* constant) {
  const size_t rowBytes = static_cast<size_t>(layout.width) * static_cast<size_t>(form.pixelBytes);
  const AndConstC3Form portable = form.pixelBytes == 4 ? AndConstC4Portable : AndConstC3Portable;
  return Compare(
      layout, rowBytes,
      [&](const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds) {
        return form.run(s, ss, constant, d, ds, layout.width, layout.height);
      },
      [&](const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds) {
        return portable(s, ss, constant, d, ds, layout.width, layout.height);
      });
}

std::string CompareC1(const C1Form& form, const Layout& layout, uint8_t constant) {
  return Compare(
      layout, static_cast<size_t>(layout.width),
      [&](const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds) {
        return form.run(s, ss, constant, d, ds, layout.width, layout.height);
      },
      [&](const uint8_t* s, int32_t ss, uint8_t* d, int32_t ds) {
        return AndConstC1Portable(s, ss, constant, d, ds, layout.width, layout.height);
      });
}
