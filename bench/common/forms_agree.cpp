#include "bench/common/forms_agree.h"

#include <cstdio>
#include <string>

#include "bench/common/harness.h"
#include "hostapi/frame_layout.h"

namespace bench {

bool FormsAgree(const std::vector<Form>& forms, const std::vector<const uint8_t*>& masks) {
  const FrameSize sizes[] = {{67, 5}, {33, 3}, {320, 4}};
  bool ok = true;
  for (const Form& form : forms) {
    for (const FrameSize size : sizes) {
      const int32_t step = RowStep(form.pixelBytes, size.width);
      for (const size_t offset : {size_t{0}, kUnalignedOffset}) {
        const Layout layout{size.width, size.height, step, step, offset, 0, false};
        for (const uint8_t* mask : masks) {
          const std::string problem = CompareForm(form, layout, mask);
          if (problem.empty()) continue;
          std::string hex;
          for (int32_t i = 0; i < form.pixelBytes; ++i) {
            char byte[4];
            std::snprintf(byte, sizeof byte, " %02x", mask[i]);
            hex += byte;
          }
          std::fprintf(stderr, "%s (%d bytes a pixel, mask%s) at %s: %s\n", form.name.c_str(),
                       form.pixelBytes, hex.c_str(), Describe(layout).c_str(), problem.c_str());
          ok = false;
        }
      }
    }
  }
  return ok;
}

}  // namespace bench
