// How tests choose the form behind AndConstC3: the environment switch that
// the library reads when it is attached, then the selection it makes.
#pragma once

#include <string>

class ForcedForm {
 public:
  // Sets the switch to `name` and selects as at attach.
  explicit ForcedForm(const char* name);
  // Puts the switch back as it was and selects again.
  ~ForcedForm();
  ForcedForm(const ForcedForm&) = delete;
  ForcedForm& operator=(const ForcedForm&) = delete;

  // Whether the selection took the form named (the processor can run it).
  bool taken() const { return taken_; }

 private:
  bool hadValue_ = false;
  std::string oldValue_;
  bool taken_ = false;
};
