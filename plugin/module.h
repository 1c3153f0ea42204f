#pragma once

#include <windows.h>

// The library's own module: holds dialog template 101. Written once, at attach.
extern HMODULE moduleHandle;
