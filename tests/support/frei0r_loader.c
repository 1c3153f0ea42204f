#include "tests/support/frei0r_loader.h"

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

/* ISO C has no conversion from an object pointer to a function pointer. */
static int Lookup(void* handle, const char* name, void* fn, size_t fnSize, char* error,
                  size_t errorSize) {
  void* symbol = dlsym(handle, name);
  if (symbol == NULL) {
    snprintf(error, errorSize, "no entry point %s", name);
    return 0;
  }
  memcpy(fn, &symbol, fnSize);
  return 1;
}

#define VX_LOOKUP(field, name) \
  Lookup(plugin->handle, name, &plugin->field, sizeof plugin->field, error, errorSize)

int Frei0rLoad(const char* path, Frei0rPlugin* plugin, char* error, size_t errorSize) {
  memset(plugin, 0, sizeof *plugin);
  plugin->handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
  if (plugin->handle == NULL) {
    snprintf(error, errorSize, "dlopen: %s", dlerror());
    return 0;
  }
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
  if (plugin->handle != NULL) dlclose(plugin->handle);
  memset(plugin, 0, sizeof *plugin);
}
