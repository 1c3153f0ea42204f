#include "tests/support/frei0r_loader.h"

#include <stdio.h>
#include <string.h>

#include "tests/support/shared_library.h"

static int Lookup(void* handle, const char* name, void* fn, size_t fnSize, char* error,
                  size_t errorSize) {
  if (!VxLibrarySymbol(handle, name, fn, fnSize)) {
    snprintf(error, errorSize, "no entry point %s", name);
    return 0;
  }
  return 1;
}

#define VX_LOOKUP(field, name) \
  Lookup(plugin->handle, name, &plugin->field, sizeof plugin->field, error, errorSize)

int Frei0rLoad(const char* path, Frei0rPlugin* plugin, char* error, size_t errorSize) {
  memset(plugin, 0, sizeof *plugin);
  plugin->handle = VxOpenLibrary(path, error, errorSize);
  if (plugin->handle == NULL) return 0;
  if (VX_LOOKUP(init, "f0r_init") && VX_LOOKUP(deinit, "f0r_deinit") &&
      VX_LOOKUP(get_plugin_info, "f0r_get_plugin_info") &&
      VX_LOOKUP(get_param_info, "f0r_get_param_info") && VX_LOOKUP(construct, "f0r_construct") &&
      VX_LOOKUP(destruct, "f0r_destruct") && VX_LOOKUP(set_param_value, "f0r_set_param_value") &&
      VX_LOOKUP(get_param_value, "f0r_get_param_value") && VX_LOOKUP(update, "f0r_update")) {
    return 1;
  }
  Frei0rUnload(plugin);
  return 0;
}

void Frei0rUnload(Frei0rPlugin* plugin) {
  if (plugin->handle != NULL) VxCloseLibrary(plugin->handle);
  memset(plugin, 0, sizeof *plugin);
}

int Frei0rLoadArgument(int argc, char** argv, int wanted, const char* usage, Frei0rPlugin* plugin) {
  if (argc != wanted) {
    fprintf(stderr, "usage: %s %s\n", argv[0], usage);
    return 2;
  }
  char error[512];
  if (!Frei0rLoad(argv[1], plugin, error, sizeof error)) {
    fprintf(stderr, "FAIL: %s: %s\n", argv[1], error);
    return 1;
  }
  return 0;
}
