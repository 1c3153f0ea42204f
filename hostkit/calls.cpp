#include "hostkit/calls.h"

#include "hostapi/host_interface.h"

namespace {

struct VxCallReport {
  int32_t espError;
  uint32_t clobbered;
};

}  // namespace

extern "C" uint32_t VxCallChecked(const void* entry, uint32_t ecx, const uint32_t* args,
                                  uint32_t count, uint32_t misalign, VxCallReport* report);

CallOutcome CallEntry(const void* entry, uint32_t ecx, const uint32_t* args, uint32_t count,
                      uint32_t misalign) {
  VxCallReport report{0, 0};
  const uint32_t result = VxCallChecked(entry, ecx, args, count, misalign & 28u, &report);
  return {result, report.espError, report.clobbered};
}

std::string CallProblem(const CallOutcome& outcome, uint32_t count, Popping popping) {
  std::string problem;
  const int32_t expected = popping == Popping::Callee ? 0 : -static_cast<int32_t>(4 * count);
  if (outcome.espError != expected) {
    problem = "ESP off by " + std::to_string(outcome.espError - expected) + " bytes after " +
              std::to_string(count) + " argument words (the " +
              (popping == Popping::Callee ? "callee" : "caller") + " pops them)";
  }
  const struct {
    uint32_t bit;
    const char* name;
  } registers[] = {{kEbxClobbered, "EBX"}, {kEsiClobbered, "ESI"}, {kEdiClobbered, "EDI"}};
  for (const auto& r : registers) {
    if ((outcome.clobbered & r.bit) == 0) continue;
    problem += (problem.empty() ? "" : "; ") + std::string(r.name) + " not restored";
  }
  return problem;
}

CallOutcome CallDestructor(void* object, uint32_t flags, uint32_t misalign) {
  return CallEntry(EntryOf(object, SlotDestroy), Word(object), &flags, 1, misalign);
}
