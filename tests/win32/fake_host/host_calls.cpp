/*
 * Funnels stdcall and thiscall entries into one checked call, which reports an entry that leaves
 * ESP wrong as a test failure. The misalignment is shared by both kinds of call and stays in force
 * until it is set again.
 */
#include "host_calls.h"

#include <gtest/gtest.h>

#include <vector>

extern "C" uint32_t VxCallChecked(const void* entry, uint32_t ecx, const uint32_t* args,
                                  uint32_t count, uint32_t misalign, int32_t* espError);

namespace {

uint32_t g_misalign = 0;

uint32_t CallChecked(const void* entry, uint32_t ecx, const std::vector<uint32_t>& words) {
  int32_t espError = 0;
  const uint32_t result = VxCallChecked(entry, ecx, words.data(),
                                        static_cast<uint32_t>(words.size()), g_misalign, &espError);
  // Three words mean the callee must pop 12 bytes. A mismatch is recorded without stopping the
  // test, and the result is still returned.
  EXPECT_EQ(espError, 0) << "entry " << entry << " with " << words.size()
                         << " argument words left ESP off by " << espError
                         << " bytes (expected the callee to pop " << 4 * words.size() << ")";
  return result;
}

}  // namespace

void SetCallMisalignment(uint32_t misalign) { g_misalign = misalign; }
uint32_t CallMisalignment() { return g_misalign; }

uint32_t CallStdcall(const void* entry, const std::vector<uint32_t>& args) {
  return CallChecked(entry, 0, args);
}

uint32_t CallThiscall(const void* entry, const void* self, const std::vector<uint32_t>& args) {
  return CallChecked(entry, Word(self), args);
}
