#include "forms.h"

#include <cstring>
#include <sstream>

#include "and_const_dispatch.h"
#include "cpu_probes.h"
#include "form_choice.h"

namespace {

constexpr size_t kMargin = 32;

// Storage for one image with its first row at a chosen offset modulo 32 (the
// widest vector) and kMargin bytes on either side.
struct Plane {
  std::vector<uint8_t> storage;
  size_t first = 0;  // index of the image's first byte
  size_t span = 0;   // bytes from the first row's start to the last row's end

  Plane(size_t imageSpan, size_t offset) : storage(imageSpan + 2 * kMargin + 32), span(imageSpan) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(storage.data()) + kMargin;
    first = kMargin + (offset + 32 - at % 32) % 32;
  }
  uint8_t* image() { return storage.data() + first; }
  // The compared window: the image and kMargin bytes each side.
  const uint8_t* window() const { return storage.data() + first - kMargin; }
  size_t windowSize() const { return span + 2 * kMargin; }
};

size_t Span(int32_t step, int32_t height, size_t rowBytes) {
  return static_cast<size_t>(step) * static_cast<size_t>(height - 1) + rowBytes;
}

// Which window bytes lie in some row's pixels.
std::vector<bool> Covered(size_t windowSize, int32_t step, int32_t height, size_t rowBytes) {
  std::vector<bool> covered(windowSize, false);
  for (int32_t y = 0; y < height; ++y) {
    const size_t start = kMargin + static_cast<size_t>(step) * static_cast<size_t>(y);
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
      const long at = static_cast<long>(i) - static_cast<long>(kMargin);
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
  std::memcpy(got.image() - kMargin, original.window(), original.windowSize());
  std::memcpy(expected.image() - kMargin, original.window(), original.windowSize());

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

const std::vector<PixelForm>& AllC3Forms() {
  static const std::vector<PixelForm> forms = [] {
    std::vector<PixelForm> f = {
        {"Portable", AndConstC3Portable, Needs::Nothing, 3},
        {"Sse2", AndConstC3Sse2, Needs::Sse2, 3},
        {"Sse3", AndConstC3Sse3, Needs::Sse3, 3},
        {"Avx2", AndConstC3Avx2, Needs::Avx2, 3},
        {"Avx2Cached", AndConstC3Avx2Cached, Needs::Avx2, 3},
        {"Avx2Streamed", AndConstC3Avx2Streamed, Needs::Avx2, 3},
    };
    // Through the dispatch entry, with the form chosen as at attach.
    const char* const forced[] = {"portable", "sse2",        "sse3",
                                  "avx2",     "avx2-cached", "avx2-streamed"};
    for (const char* name : forced) {
      const int32_t variant = VariantNamed(name);
      const Needs needs = variant == 0   ? Needs::Nothing
                          : variant == 1 ? Needs::Sse2
                          : variant == 2 ? Needs::Sse3
                                         : Needs::Avx2;
      std::string label = "Dispatch_";
      for (const char* c = name; *c != '\0'; ++c) label += *c == '-' ? '_' : *c;
      f.push_back({label, AndConstC3, needs, 3, name});
    }
    return f;
  }();
  return forms;
}

const std::vector<PixelForm>& AllC4Forms() {
  static const std::vector<PixelForm> forms = {
      {"Portable", AndConstC4Portable, Needs::Nothing, 4},
      {"Sse2", AndConstC4Sse2, Needs::Sse2, 4},
      {"Avx2", AndConstC4Avx2, Needs::Avx2, 4},
      {"Avx2Cached", AndConstC4Avx2Cached, Needs::Avx2, 4},
      {"Avx2Streamed", AndConstC4Avx2Streamed, Needs::Avx2, 4},
      {"Best", BestAndConstC4Form(), Needs::Nothing, 4},
  };
  return forms;
}

const std::vector<C1Form>& AllC1Forms() {
  static const std::vector<C1Form> forms = {
      {"Portable", AndConstC1Portable, Needs::Nothing},
      {"Sse2", AndConstC1Sse2, Needs::Sse2},
      {"Sse3", AndConstC1Sse3, Needs::Sse3},
      {"Avx2", AndConstC1Avx2, Needs::Avx2},
      {"Avx2Cached", AndConstC1Avx2Cached, Needs::Avx2},
      {"Avx2Streamed", AndConstC1Avx2Streamed, Needs::Avx2},
  };
  return forms;
}

bool ProcessorHas(Needs needs) {
  switch (needs) {
    case Needs::Nothing:
      return true;
    case Needs::Sse2:
      return CpuidSupported() != 0 && HasSse2() != 0;
    case Needs::Sse3:
      return CpuidSupported() != 0 && HasSse2() != 0 && HasSse3() != 0;
    case Needs::Avx2:
      return CpuidSupported() != 0 && Avx2Usable() != 0;
  }
  return false;
}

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
