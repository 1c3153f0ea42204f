#include "imaging/and_const_dispatch.h"

#include "imaging/and_const.h"
#include "imaging/form_choice.h"
#include "imaging/form_table.h"

int32_t VariantIndex;  // zero-initialised: the portable form until attach chooses

namespace {

constexpr std::array<AndConstC3Entry, kVariantCount + 1> MakeVariants() {
  std::array<AndConstC3Entry, kVariantCount + 1> table{};
  for (int32_t v = 0; v < kVariantCount; ++v) table[static_cast<size_t>(v)] = FormOfVariant(v)->c3;
  return table;
}

}  // namespace

const std::array<AndConstC3Entry, kVariantCount + 1> AndConstC3Variants = MakeVariants();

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
  return AndConstC3Variants[static_cast<size_t>(VariantIndex)](src, srcStep, constant, dst, dstStep,
                                                               width, height);
}
#endif

void SelectVariant() {
  char forced[32];
  const bool given = ReadFormSwitch(forced, sizeof forced);
  VariantIndex = ChooseVariant(given ? forced : nullptr, ThisProcessorFeatures());
  PrepareForms();
}
