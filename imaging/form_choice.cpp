#include "form_choice.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cstdlib>
#endif

#include "cpu_probes.h"
#include "streaming.h"

namespace {

struct NamedVariant {
  const char* name;
  int32_t variant;
};

const NamedVariant kNames[] = {
    {"portable", 0},
    {"sse2", 1},
    {"sse3", 2},
    {"avx2", kVariantAvx2},
    {"avx2-cached", kVariantAvx2Cached},
    {"avx2-streamed", kVariantAvx2Streamed},
};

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
  if (features.avx2) return AndConstC4Avx2;
  if (features.sse2) return AndConstC4Sse2;
  return AndConstC4Portable;
}

AndConstC4Form BestAndConstC4Form() {
  // CPUID now rather than in the first frame.
  StreamingThreshold();
  NarrowStoresThreshold();
  return BestAndConstC4FormFor(ThisProcessorFeatures());
}

int32_t VariantNamed(const char* name) {
  if (name == nullptr) return -1;
  for (const NamedVariant& n : kNames) {
    if (SameName(name, n.name)) return n.variant;
  }
  return -1;
}

const char* VariantName(int32_t variant) {
  if (variant >= 2 && variant <= 6) return "sse3";
  for (const NamedVariant& n : kNames) {
    if (n.variant == variant) return n.name;
  }
  return "?";
}

bool VariantRuns(int32_t variant, const ProcessorFeatures& f) {
  if (variant == 0) return true;
  if (variant == 1) return f.sse2;
  if (variant >= 2 && variant <= 6) return f.sse2 && f.sse3;
  if (variant >= kVariantAvx2 && variant < kVariantCount) return f.avx2;
  return false;
}

int32_t VariantFor(const ProcessorFeatures& f) {
  if (f.avx2) return kVariantAvx2;
  if (!f.sse2) return 0;
  return f.sse3 ? 2 : 1;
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
