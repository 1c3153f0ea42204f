#include "imaging/form_choice.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cstdlib>
#endif

#include "imaging/x86/cpu_probes.h"
#include "imaging/x86/streaming.h"

namespace {

// What selection reads of kForms, copied at compile time: the plug-in then
// holds the names, not the table's entries of every layout.
struct Choice {
  const char* name;
  int32_t variant;
  Needs needs;
};
struct Choices {
  Choice of[kFormCount];
};
constexpr Choices MakeChoices() {
  Choices c{};
  for (size_t i = 0; i < kFormCount; ++i)
    c.of[i] = {kForms[i].name, kForms[i].variant, kForms[i].needs};
  return c;
}
constexpr Choices kChoices = MakeChoices();

const Choice* ChoiceOf(int32_t variant) {
  const int32_t named = NamedVariantOf(variant);
  for (const Choice& c : kChoices.of) {
    if (c.variant == named) return &c;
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
  // The probes below run CPUID unguarded.
  if (CpuidSupported() == 0) return {false, false, false};
  ProcessorFeatures f;
  f.sse2 = HasSse2() != 0;
  f.sse3 = HasSse3() != 0;
  f.avx2 = Avx2Usable() != 0;
  return f;
}

AndConstC4Form BestAndConstC4FormFor(const ProcessorFeatures& features) {
  return FormOfVariant(VariantFor(features))->c4;
}

AndConstC4Form BestAndConstC4Form() {
  // CPUID now rather than in the first frame.
  StreamingThreshold();
  return BestAndConstC4FormFor(ThisProcessorFeatures());
}

AndConstC4Form SwitchedAndConstC4Form() {
  char forced[32];
  const bool given = ReadFormSwitch(forced, sizeof forced);
  const AndConstC4Form switched =
      FormOfVariant(ChooseVariant(given ? forced : nullptr, ThisProcessorFeatures()))->c4;
  const AndConstC4Form best = BestAndConstC4Form();
  // The SSE3 form has no four-byte entry.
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
  if (f.avx2) return kVariantAvx2;
  return f.sse2 ? kVariantSse2Sized : 0;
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
