/* A frei0r filter loaded as hosts load one: dlopen (LoadLibrary on Windows),
 * then the address of every entry point a filter host calls. */
#ifndef VX_FREI0R_LOADER_H
#define VX_FREI0R_LOADER_H

#include <frei0r.h>
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct Frei0rPlugin {
  void* handle;
  int (*init)(void);
  void (*deinit)(void);
  void (*get_plugin_info)(f0r_plugin_info_t* info);
  void (*get_param_info)(f0r_param_info_t* info, int param_index);
  f0r_instance_t (*construct)(unsigned int width, unsigned int height);
  void (*destruct)(f0r_instance_t instance);
  void (*set_param_value)(f0r_instance_t instance, f0r_param_t param, int param_index);
  void (*get_param_value)(f0r_instance_t instance, f0r_param_t param, int param_index);
  void (*update)(f0r_instance_t instance, double time, const uint32_t* inframe, uint32_t* outframe);
} Frei0rPlugin;

/* 1 when the library loaded and has every entry point; else 0, with the
 * reason in `error`. Calls no entry point. */
int Frei0rLoad(const char* path, Frei0rPlugin* plugin, char* error, size_t errorSize);
void Frei0rUnload(Frei0rPlugin* plugin);

/* A test program's start: `argc` must be `wanted`, argv[1] names the plug-in
 * (`usage` lists the arguments after the program). 0 when it loaded; else
 * the program's exit status, 2 for a wrong count and 1 for a plug-in that
 * did not load, having said why on stderr. */
int Frei0rLoadArgument(int argc, char** argv, int wanted, const char* usage, Frei0rPlugin* plugin);

#ifdef __cplusplus
}
#endif

#endif
