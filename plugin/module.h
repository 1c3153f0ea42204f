#pragma once

#include <windows.h>

// The library's own module: holds dialog template 101. Defined in the effect
// library (exports.cpp); the DLL's attach sets it once, before any export can
// run. Programs that link the effect without the DLL leave it null, and their
// effects have no dialog.
extern HMODULE moduleHandle;

inline void SetModuleHandle(HMODULE module) { moduleHandle = module; }
