#include "form_choice.h"

AndConstC4Form BestAndConstC4Form() { return AndConstC4Portable; }
