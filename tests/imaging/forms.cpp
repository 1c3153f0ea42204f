#include "tests/imaging/forms.h"

#include <sstream>

#include "hostapi/frame_layout.h"
#include "imaging/and_const_dispatch.h"
#include "imaging/form_choice.h"

namespace {

// Test names take letters, digits and underscores only.
std::string Label(const std::string& prefix, const char* name) {
  std::string label = prefix;
  for (const char* c = name; *c != '\0'; ++c) label += *c == '-' ? '_' : *c;
  return label;
}

Form PixelForm(const std::string& name, AndConstC3Entry run, Needs needs, int32_t pixelBytes,
               const char* forcedForm = nullptr) {
  return {name, pixelBytes, needs, run, nullptr, forcedForm};
}

}  // namespace

Status Form::Run(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
                 int32_t dstStep, int32_t width, int32_t height) const {
  if (pixelBytes == 1) return bytes(src, srcStep, constant[0], dst, dstStep, width, height);
  return pixels(src, srcStep, constant, dst, dstStep, width, height);
}

const std::vector<Form>& AllC3Forms() {
  static const std::vector<Form> forms = [] {
    std::vector<Form> f;
    for (int32_t v = 0; v < kVariantCount; ++v) {
      const FormEntry* form = FormOfVariant(v);
      const std::string name = v == VariantOfForm(form->name)
                                   ? form->name
                                   : std::string(form->name) + "_variant" + std::to_string(v);
      f.push_back(PixelForm(Label("", name.c_str()), AndConstC3Variants[static_cast<size_t>(v)],
                            form->needs, 3));
    }
    // Through the dispatch entry, with the form chosen as at attach.
    for (const FormEntry& e : kForms) {
      f.push_back(PixelForm(Label("dispatch_", e.name), AndConstC3, e.needs, 3, e.name));
    }
    return f;
  }();
  return forms;
}

const std::vector<Form>& AllC4Forms() {
  static const std::vector<Form> forms = [] {
    std::vector<Form> f;
    for (const FormEntry& e : kForms) {
      if (e.c4 != nullptr) f.push_back(PixelForm(Label("", e.name), e.c4, e.needs, 4));
    }
    f.push_back(PixelForm("best", BestAndConstC4Form(), Needs::Nothing, 4));
    return f;
  }();
  return forms;
}

const std::vector<Form>& AllC1Forms() {
  static const std::vector<Form> forms = [] {
    std::vector<Form> f;
    for (const FormEntry& e : kForms) f.push_back({Label("", e.name), 1, e.needs, nullptr, e.c1});
    return f;
  }();
  return forms;
}

const Form& PortableForm(int32_t pixelBytes) {
  static const Form one{"portable", 1, Needs::Nothing, nullptr, AndConstC1Portable};
  static const Form three = PixelForm("portable", AndConstC3Portable, Needs::Nothing, 3);
  static const Form four = PixelForm("portable", AndConstC4Portable, Needs::Nothing, 4);
  return pixelBytes == 1 ? one : pixelBytes == 4 ? four : three;
}

bool ProcessorHas(Needs needs) { return Provides(ThisProcessorFeatures(), needs); }

std::string Describe(const Layout& l) {
  std::ostringstream out;
  out << "width " << l.width << ", height " << l.height << ", source step " << l.srcStep
      << " at offset " << l.srcOffset << ", destination step " << l.dstStep << " at offset "
      << l.dstOffset << (l.inPlace ? ", in place" : "");
  return out.str();
}

std::string CompareForm(const Form& form, const Layout& layout, const uint8_t* constant,
                        Around around) {
  const uint64_t seed = static_cast<uint64_t>(layout.width) * 1000003u +
                        static_cast<uint64_t>(layout.height) * 7919u + layout.srcOffset * 131u +
                        layout.dstOffset * 17u + static_cast<uint64_t>(layout.srcStep) * 3u +
                        static_cast<uint64_t>(layout.dstStep);
  const size_t after = around == Around::Margins ? kFrameMargin : 0;
  const auto place = [&](int32_t step, size_t offset, uint64_t s) {
    return Frame::InMargins(layout.width, layout.height, form.pixelBytes, step, offset, s,
                            kFrameMargin, after);
  };
  // Equal seeds: the three destinations start alike.
  const Frame original = place(layout.dstStep, layout.dstOffset, seed);
  Frame got = place(layout.dstStep, layout.dstOffset, seed);
  Frame expected = place(layout.dstStep, layout.dstOffset, seed);
  const Form& portable = PortableForm(form.pixelBytes);
  const int32_t w = layout.width, h = layout.height;

  Status formStatus, referenceStatus;
  if (layout.inPlace) {
    formStatus = form.Run(got.data(), layout.dstStep, constant, got.data(), layout.dstStep, w, h);
    referenceStatus = portable.Run(expected.data(), layout.dstStep, constant, expected.data(),
                                   layout.dstStep, w, h);
  } else {
    Frame src = place(layout.srcStep, layout.srcOffset, seed + 1);
    const std::vector<uint8_t> srcBefore = src.Window();
    formStatus = form.Run(src.data(), layout.srcStep, constant, got.data(), layout.dstStep, w, h);
    if (src.Window() != srcBefore) return "the source was written";
    referenceStatus =
        portable.Run(src.data(), layout.srcStep, constant, expected.data(), layout.dstStep, w, h);
  }
  if (formStatus != referenceStatus || formStatus != StatusOk) {
    std::ostringstream out;
    out << "status: expected " << referenceStatus << " (and StatusOk), got " << formStatus;
    return out.str();
  }

  // The rows' pixels as the portable form left them, every other byte as it was.
  std::vector<uint8_t> want = original.Window();
  std::vector<bool> covered(want.size(), false);
  const std::vector<uint8_t> reference = expected.Window();
  const size_t rowBytes = static_cast<size_t>(w) * static_cast<size_t>(form.pixelBytes);
  for (int32_t y = 0; y < h; ++y) {
    const size_t start =
        kFrameMargin + static_cast<size_t>(layout.dstStep) * static_cast<size_t>(y);
    for (size_t i = start; i < start + rowBytes; ++i) {
      want[i] = reference[i];
      covered[i] = true;
    }
  }
  const std::vector<uint8_t> window = got.Window();
  for (size_t i = 0; i < window.size(); ++i) {
    if (window[i] != want[i]) {
      std::ostringstream out;
      const long at = static_cast<long>(i) - static_cast<long>(kFrameMargin);
      out << "byte " << at << " from the destination's start ("
          << (covered[i] ? "a pixel" : "outside the rows") << "): expected 0x" << std::hex
          << int{want[i]} << ", got 0x" << int{window[i]};
      return out.str();
    }
  }
  return {};
}

Frame HostFrame(int32_t width, int32_t height, size_t offset, uint64_t seed) {
  return Frame::InMargins(width, height, 3, RowStep(3, width), offset, seed);
}

std::vector<uint8_t> ExpectedWindow(const Frame& input, const Frame& output, int32_t channel) {
  std::vector<uint8_t> expected = output.Window();
  uint8_t mask[3];
  ChannelMask(channel, mask);
  AndConstC3Portable(input.data(), input.step(), mask, expected.data() + output.before(),
                     output.step(), input.width(), input.height());
  return expected;
}
