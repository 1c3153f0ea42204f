#include "imaging/and_const_dispatch.h"

#include "imaging/and_const.h"
#include "imaging/form_choice.h"
#include "imaging/form_table.h"
#include "imaging/x86/streaming.h"

int32_t VariantIndex;  // zero-initialised: the portable form until attach chooses

const AndConstC3Form AndConstC3Variants[14] = {
    AndConstC3Portable,     AndConstC3Sse2,
    AndConstC3Sse3,         AndConstC3Sse3,
    AndConstC3Sse3,         AndConstC3Sse3,
    AndConstC3Sse3,         AndConstC3Avx2,
    AndConstC3Avx2Cached,   AndConstC3Avx2Streamed,
    AndConstC3Sse2Sized,    AndConstC3Sse2Cached,
    AndConstC3Sse2Streamed, nullptr,
};
static_assert(sizeof AndConstC3Variants / sizeof AndConstC3Variants[0] == kVariantCount + 1);

// Position-independent code (32-bit Linux builds) reaches the table through
// its GOT instead, so it takes the C++ entry.
#if defined(__i386__) && defined(__GNUC__) && !defined(__clang__) && !defined(__PIC__)
#define VX_STRING(x) #x
#define VX_SYMBOL(prefix, name) VX_STRING(prefix) #name

// A jump, not a call: the arguments stay where the caller put them and the
// form returns straight to it. Built for a 4-byte aligned stack, GCC would
// realign and copy all seven words into a new call here.
__attribute__((naked)) Status AndConstC3(const uint8_t*, int32_t, const uint8_t*, uint8_t*, int32_t,
                                         int32_t, int32_t) {
  __asm__(
      "movl " VX_SYMBOL(__USER_LABEL_PREFIX__, VariantIndex) ", %eax\n\t"
      "jmp *" VX_SYMBOL(__USER_LABEL_PREFIX__, AndConstC3Variants) "(,%eax,4)");
}
#else
Status AndConstC3(const uint8_t* src, int32_t srcStep, const uint8_t* constant, uint8_t* dst,
                  int32_t dstStep, int32_t width, int32_t height) {
  return AndConstC3Variants[VariantIndex](src, srcStep, constant, dst, dstStep, width, height);
}
#endif

void SelectVariant() {
  char forced[32];
  const bool given = ReadFormSwitch(forced, sizeof forced);
  VariantIndex = ChooseVariant(given ? forced : nullptr, ThisProcessorFeatures());
  // CPUID now rather than in the first frame.
  StreamingThreshold();
}
