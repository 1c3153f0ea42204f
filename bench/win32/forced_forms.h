// The library as a host loads it: its own choice of form, or a copy of it
// per form with that form forced through VEXELCHROMA_FORM while it attaches
// (each copy is a module of its own, so each keeps its own choice).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "hostapi/host_interface.h"
#include "hostkit/calls.h"
#include "hostkit/plugin_module.h"

struct Effect {
  std::string form;      // forced through the switch; empty: the library's own choice
  std::string copyPath;  // the copy loaded for a forced form, deleted at the end
  std::unique_ptr<PluginModule> module = std::make_unique<PluginModule>();
  QVEffect* object = nullptr;
  ProcessEntry process = nullptr;
};

// The forms the switch can force that this processor runs.
std::vector<std::string> ForcedForms();

// The library's own choice first, then one copy per forced form, each with an
// effect object made; empty, with the reason on stderr, if any failed.
std::vector<Effect> OpenEffects();
void CloseEffects(std::vector<Effect>& effects);
