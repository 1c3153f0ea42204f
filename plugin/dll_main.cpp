#include <windows.h>

#include "imaging/and_const_dispatch.h"
#include "plugin/module.h"

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_ATTACH) {
    // Before any export can run: frames use the vector forms where the
    // processor has them.
    SelectVariant();
    SetModuleHandle(instance);
  }
  return TRUE;
}
