// Prints the form this processor gets, selected as the DLL's attach and the
// frei0r plug-in's f0r_init select it, and checks it against the one named
// on the command line:
//   selected_form EXPECTED
#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "imaging/and_const_dispatch.h"
#include "imaging/form_choice.h"
#include "imaging/form_table.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s EXPECTED-FORM\n", argv[0]);
    return 2;
  }
  SelectVariant();
  const char* three = VariantName(VariantIndex);
  const AndConstC4Entry best = BestAndConstC4Form();
  const char* four = "?";
  for (const FormEntry& form : kForms) {
    if (form.c4 == best) four = form.name;
  }
  std::printf("three-byte form (variant %d): %s\nfour-byte form: %s\n", VariantIndex, three, four);
  int status = 0;
  for (const char* got : {three, four}) {
    if (std::strcmp(got, argv[1]) != 0) {
      std::fprintf(stderr, "expected the form %s, got %s\n", argv[1], got);
      status = 1;
    }
  }
  return status;
}
