#include "plugin/plug_in.h"

#include <cstring>

#include "effect/settings_dialog.h"
#include "plugin/effect_layout.h"
#include "plugin/effect_lifetime.h"
#include "plugin/effect_name.h"

PlugIn::PlugIn(HostCallback callback, int32_t context, void* parent)
    : QVEffect(callback, context, parent),
      dialogWindow(nullptr),
      channel(ChannelRed),
      redChoiceValue(ChannelRed),
      greenChoiceValue(ChannelGreen),
      blueChoiceValue(ChannelBlue) {}

PlugIn* PlugIn::Destroy(uint32_t flags) {
  DetachSettingsDialog(this);
  this->~PlugIn();
  EndLifetime(this, flags);
  return this;
}

void PlugIn::GetName(char* buffer) { std::memcpy(buffer, kEffectName, kEffectNameBytes); }

void* PlugIn::GetWindow() { return dialogWindow; }

// The words are dropped: the host expects the signals through the table.
int32_t PlugIn::Forward2(int32_t, int32_t) {
  const HostCall call(this);
  return Signal129();
}
int32_t PlugIn::Forward3(int32_t, int32_t) {
  const HostCall call(this);
  return Signal130();
}
