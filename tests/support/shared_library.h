/* A shared library as a host loads one: dlopen and dlsym, or LoadLibrary and
 * GetProcAddress on Windows. */
#ifndef VX_SHARED_LIBRARY_H
#define VX_SHARED_LIBRARY_H

#include <stddef.h>
#include <stdio.h>
#include <string.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <dlfcn.h>
#endif

/* The library's handle, or null with the reason in `error`. */
static inline void* VxOpenLibrary(const char* path, char* error, size_t errorSize) {
#if defined(_WIN32)
  void* handle = (void*)LoadLibraryA(path);
  if (handle == NULL) snprintf(error, errorSize, "LoadLibrary failed, error %lu", GetLastError());
#else
  void* handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (handle == NULL) snprintf(error, errorSize, "dlopen: %s", dlerror());
#endif
  return handle;
}

/* Copies the address of `name` into the function pointer at `fn` (ISO C has
 * no conversion from an object pointer to a function pointer); 0 when the
 * library has no such symbol. */
static inline int VxLibrarySymbol(void* handle, const char* name, void* fn, size_t fnSize) {
#if defined(_WIN32)
  FARPROC symbol = GetProcAddress((HMODULE)handle, name);
#else
  void* symbol = dlsym(handle, name);
#endif
  if (symbol == NULL || fnSize != sizeof symbol) return 0;
  memcpy(fn, &symbol, fnSize);
  return 1;
}

static inline void VxCloseLibrary(void* handle) {
#if defined(_WIN32)
  FreeLibrary((HMODULE)handle);
#else
  dlclose(handle);
#endif
}

#endif
