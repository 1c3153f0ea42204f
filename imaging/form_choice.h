// Which form of a primitive to run on this processor.
#pragma once

#include "and_const.h"

// The fastest four-byte form whose instructions this processor (and its
// operating system) supports. Runs CPUID: call it once and keep the answer,
// e.g. when a plug-in is initialised.
AndConstC4Form BestAndConstC4Form();
