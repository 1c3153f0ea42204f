#include "imaging/form_choice.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cstdlib>
#endif

#include "imaging/architecture.h"
#if VX_X86
#include "imaging/x86/cpu_probes.h"
#include "imaging/x86/streaming.h"
#endif

namespace {

// What selection reads of kForms, copied at compile time: the plug-in then
// holds the names, not the table's entries of every layout.
struct Choice {
  const char* name;
  int32_t variant;
  int32_t variants;
  Needs needs;
  int32_t rank;
};
struct Choices {
  Choice of[kFormCount];
};
constexpr Choices MakeChoices() {
  Choices c{};
  for (size_t i = 0; i < kFormCount; ++i) {
    c.of[i] = {kForms[i].name, FirstVariantOf(i), kForms[i].variants, kForms[i].needs,
               kForms[i].rank};
  }
  return c;
}
constexpr Choices kChoices = MakeChoices();

// The portable form runs everywhere, so every processor gets a form; and no
// two forms a processor might run share a rank, so it gets exactly one.
constexpr bool RanksHoldTogether() {
  if (kForms[0].needs != Needs::Nothing || kForms[0].rank == 0) return false;
  for (size_t i = 0; i < kFormCount; ++i) {
    for (size_t j = i + 1; j < kFormCount; ++j) {
      if (kForms[i].rank != 0 && kForms[i].rank == kForms[j].rank) return false;
    }
  }
  return true;
}
static_assert(RanksHoldTogether(), "kForms: the portable form first and ranked, ranks distinct");

const Choice* ChoiceOf(int32_t variant) {
  for (const Choice& c : kChoices.of) {
    if (variant >= c.variant && variant < c.variant + c.variants) return &c;
  }
  return nullptr;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameName(const char* a, const char* b) {
  for (; *a != '\0' && *b != '\0'; ++a, ++b) {
    if (Lower(*a) != Lower(*b)) return false;
  }
  return *a == *b;
}

}  // namespace

ProcessorFeatures ThisProcessorFeatures() {
#if VX_X86
  // The probes below run CPUID unguarded.
  if (CpuidSupported() == 0) return {false, false, false};
  ProcessorFeatures f;
  f.sse2 = HasSse2() != 0;
  f.sse3 = HasSse3() != 0;
  f.avx2 = Avx2Usable() != 0;
  return f;
#else
  return {false, false, false};
#endif
}

void PrepareForms() {
#if VX_X86
  StreamingThreshold();
#endif
}

AndConstC4Entry BestAndConstC4FormFor(const ProcessorFeatures& features) {
  return FormOfVariant(VariantFor(features))->c4;
}

AndConstC4Entry BestAndConstC4Form() {
  PrepareForms();
  return BestAndConstC4FormFor(ThisProcessorFeatures());
}

AndConstC4Entry SwitchedAndConstC4Form() {
  char forced[32];
  const bool given = ReadFormSwitch(forced, sizeof forced);
  const AndConstC4Entry switched =
      FormOfVariant(ChooseVariant(given ? forced : nullptr, ThisProcessorFeatures()))->c4;
  const AndConstC4Entry best = BestAndConstC4Form();
  // A form without a four-byte entry (SSE3) leaves the best one.
  return switched != nullptr ? switched : best;
}

bool Provides(const ProcessorFeatures& f, Needs needs) {
  switch (needs) {
    case Needs::Nothing:
      return true;
    case Needs::Sse2:
      return f.sse2;
    case Needs::Sse3:
      return f.sse2 && f.sse3;
    case Needs::Avx2:
      return f.avx2;
  }
  return false;
}

int32_t VariantNamed(const char* name) {
  if (name == nullptr) return -1;
  for (const Choice& c : kChoices.of) {
    if (SameName(name, c.name)) return c.variant;
  }
  return -1;
}

const char* VariantName(int32_t variant) {
  const Choice* c = ChoiceOf(variant);
  return c != nullptr ? c->name : "?";
}

bool VariantRuns(int32_t variant, const ProcessorFeatures& f) {
  const Choice* c = ChoiceOf(variant);
  return c != nullptr && Provides(f, c->needs);
}

int32_t VariantFor(const ProcessorFeatures& f) {
  const Choice* best = &kChoices.of[0];
  for (const Choice& c : kChoices.of) {
    if (c.rank > best->rank && Provides(f, c.needs)) best = &c;
  }
  return best->variant;
}

int32_t ChooseVariant(const char* forced, const ProcessorFeatures& features) {
  const int32_t named = VariantNamed(forced);
  if (named >= 0 && VariantRuns(named, features)) return named;
  return VariantFor(features);
}

bool ReadFormSwitch(char* out, size_t size) {
  if (size == 0) return false;
#if defined(_WIN32)
  // Not the C runtime's getenv: its copy of the environment misses what the
  // process set through SetEnvironmentVariable.
  const DWORD length = GetEnvironmentVariableA(kFormVariable, out, static_cast<DWORD>(size));
  if (length == 0 || length >= size) {
    out[0] = '\0';
    return false;
  }
  return true;
#else
  const char* value = std::getenv(kFormVariable);
  out[0] = '\0';
  if (value == nullptr) return false;
  size_t i = 0;
  for (; value[i] != '\0'; ++i) {
    if (i + 1 >= size) {
      out[0] = '\0';
      return false;
    }
    out[i] = value[i];
  }
  out[i] = '\0';
  return true;
#endif
}
