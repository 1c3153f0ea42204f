// A method's speed means nothing unless it writes what the portable form
// writes: every bench checks its methods first, with the tests' comparison
// (tests/imaging/forms.h), on frames whose odd widths and padded rows reach
// the kernels' edge paths.
#pragma once

#include <cstdint>
#include <vector>

#include "tests/imaging/forms.h"

namespace bench {

// Each form against the portable one with each mask (pixelBytes bytes),
// source aligned and one byte past; false, with what differed on stderr,
// when any disagrees.
bool FormsAgree(const std::vector<Form>& forms, const std::vector<const uint8_t*>& masks);

}  // namespace bench
