/* The POSIX dynamic-loading calls that MLT's framework and modules make, over
 * LoadLibrary for its MinGW build: the calls alone, in the header, since MLT
 * is built with it as a program of our tests, not shipped. Paths are given
 * to Windows with backslashes, and a path's own folder is searched first for
 * the libraries the loaded one needs, as a Windows build of MLT loads its
 * modules and frei0r plug-ins. */
#ifndef VX_MLT_SHIM_DLFCN_H
#define VX_MLT_SHIM_DLFCN_H

#include <stdio.h>
#include <string.h>
#include <windows.h>

#define RTLD_LAZY 0x1
#define RTLD_NOW 0x2
#define RTLD_GLOBAL 0x100
#define RTLD_LOCAL 0

/* The last failure's text, one per file that includes this: each reads it
 * right after its own call. */
static char vx_dl_error[MAX_PATH + 64];
static int vx_dl_failed;

static inline void vx_dl_fail(const char* what, const char* name) {
  snprintf(vx_dl_error, sizeof vx_dl_error, "%s %s: Windows error %lu", what, name,
           (unsigned long)GetLastError());
  vx_dl_failed = 1;
}

static inline void* dlopen(const char* file, int mode) {
  (void)mode;
  if (file == NULL) return (void*)GetModuleHandleA(NULL);
  char path[MAX_PATH];
  if (strlen(file) >= sizeof path) {
    snprintf(vx_dl_error, sizeof vx_dl_error, "path too long: %.64s...", file);
    vx_dl_failed = 1;
    return NULL;
  }
  strcpy(path, file);
  for (char* c = path; *c != '\0'; ++c) {
    if (*c == '/') *c = '\\';
  }
  const int absolute = path[0] == '\\' || (path[0] != '\0' && path[1] == ':');
  /* No "cannot find the DLL" box for the user: a missing file is a NULL. */
  const UINT errors = SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  HMODULE module = LoadLibraryExA(path, NULL, absolute ? LOAD_WITH_ALTERED_SEARCH_PATH : 0);
  SetErrorMode(errors);
  if (module == NULL) vx_dl_fail("cannot load", path);
  return (void*)module;
}

static inline void* dlsym(void* handle, const char* name) {
  FARPROC address = GetProcAddress((HMODULE)handle, name);
  if (address == NULL) vx_dl_fail("no symbol", name);
  void* result;
  memcpy(&result, &address, sizeof result);
  return result;
}

static inline int dlclose(void* handle) {
  if (FreeLibrary((HMODULE)handle)) return 0;
  vx_dl_fail("cannot unload", "a library");
  return -1;
}

static inline char* dlerror(void) {
  if (!vx_dl_failed) return NULL;
  vx_dl_failed = 0;
  return vx_dl_error;
}

#endif
