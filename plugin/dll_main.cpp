#include <windows.h>

#include "module.h"

HMODULE moduleHandle;

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    moduleHandle = instance;
  }
  return TRUE;
}
