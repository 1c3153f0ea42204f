// The frei0r 1.2 entry points of vexelchroma.so.
#include <cstdlib>

extern "C" {
#include <frei0r.h>
}

#include "frei0r/instance.h"
#include "imaging/form_choice.h"
#include "version/vx_version.h"

using vexelchroma::Instance;

namespace {

// Set by f0r_init alone, before the host makes any instance; only read
// after that. The portable form until then, for a host that skips f0r_init.
AndConstC4Entry form = AndConstC4Portable;

}  // namespace

extern "C" {

int f0r_init() {
  // VEXELCHROMA_FORM, as in the host plug-in, to run each form in a host.
  form = SwitchedAndConstC4Form();
  return 1;
}

void f0r_deinit() {}

void f0r_get_plugin_info(f0r_plugin_info_t* info) {
  info->name = "Vexelchroma";
  info->author = "the Vexelchroma authors";
  info->plugin_type = F0R_PLUGIN_TYPE_FILTER;
  info->color_model = F0R_COLOR_MODEL_RGBA8888;
  info->frei0r_version = FREI0R_MAJOR_VERSION;
  info->major_version = VX_VERSION_MAJOR;
  info->minor_version = VX_VERSION_MINOR;
  info->num_params = 1;
  info->explanation =
      "Keeps one colour channel and alpha of every pixel and sets the other two to zero";
}

void f0r_get_param_info(f0r_param_info_t* info, int param_index) {
  if (param_index != 0) return;
  info->name = "channel";
  info->type = F0R_PARAM_DOUBLE;
  info->explanation = "Channel to keep: 0 red, 0.5 green, 1 blue; other values go to the nearest";
}

f0r_instance_t f0r_construct(unsigned int width, unsigned int height) {
  const int32_t pixels = vexelchroma::FramePixels(width, height);
  if (pixels == 0) return nullptr;
  auto* self = static_cast<Instance*>(std::malloc(sizeof(Instance)));
  if (self == nullptr) return nullptr;
  self->pixels = pixels;
  self->channel = 0;
  return self;
}

void f0r_destruct(f0r_instance_t instance) { std::free(instance); }

void f0r_set_param_value(f0r_instance_t instance, f0r_param_t param, int param_index) {
  if (param_index != 0) return;
  static_cast<Instance*>(instance)->channel =
      vexelchroma::ChannelOfValue(*static_cast<const f0r_param_double*>(param));
}

void f0r_get_param_value(f0r_instance_t instance, f0r_param_t param, int param_index) {
  if (param_index != 0) return;
  *static_cast<f0r_param_double*>(param) =
      vexelchroma::ValueOfChannel(static_cast<const Instance*>(instance)->channel);
}

void f0r_update(f0r_instance_t instance, double /*time*/, const uint32_t* inframe,
                uint32_t* outframe) {
  const auto* self = static_cast<const Instance*>(instance);
  // frei0r frames are packed, without a row step: the frame is one row.
  const int32_t bytes = self->pixels * 4;
  form(reinterpret_cast<const uint8_t*>(inframe), bytes, vexelchroma::MaskOfChannel(self->channel),
       reinterpret_cast<uint8_t*>(outframe), bytes, self->pixels, 1);
}

}  // extern "C"
