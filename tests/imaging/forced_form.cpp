#include "tests/imaging/forced_form.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#endif

#include "imaging/and_const_dispatch.h"
#include "imaging/form_choice.h"

namespace {

void SetSwitch(const char* value) {  // null: unset
#if defined(_WIN32)
  SetEnvironmentVariableA(kFormVariable, value);
#else
  if (value != nullptr) {
    setenv(kFormVariable, value, 1);
  } else {
    unsetenv(kFormVariable);
  }
#endif
}

}  // namespace

ForcedForm::ForcedForm(const char* name) {
  char old[256];
  hadValue_ = ReadFormSwitch(old, sizeof old);
  if (hadValue_) oldValue_ = old;
  SetSwitch(name);
  SelectVariant();
  taken_ = VariantIndex == VariantNamed(name);
}

ForcedForm::~ForcedForm() {
  SetSwitch(hadValue_ ? oldValue_.c_str() : nullptr);
  SelectVariant();
}
