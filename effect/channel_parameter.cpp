#include <atomic>
#include <cstring>

#include "effect/settings_dialog.h"
#include "hostapi/host_interface.h"
#include "plugin/effect_lifetime.h"
#include "plugin/plug_in.h"

namespace {

// SetParameter and the dialog test the range unsigned, LoadState signed;
// both accept exactly 0, 1 and 2.
bool IsChannelUnsigned(int32_t v) { return static_cast<uint32_t>(v) <= ChannelBlue; }
bool IsChannelSigned(int32_t v) { return v >= ChannelRed && v <= ChannelBlue; }

void CopyText(char (&field)[kHostTextSize], const char* text) {
  std::memcpy(field, text, std::strlen(text) + 1);
}

}  // namespace

// After each message the host may have destroyed us in its handler: from
// then on nothing more is sent and nothing of the object is touched.
void PlugIn::ChangeChannel(Channel v, bool accepted, Buttons buttons) {
  if (v == channel.load(std::memory_order_relaxed)) return;
  if (!accepted) return;
  const HostCall call(this);
  SendHostMessage(MessageChannelChanging, 0, 0);
  if (call.Ended()) return;
  channel.store(v, std::memory_order_relaxed);
  SendHostMessage(MessageChannelStored, 0, 0);
  if (call.Ended()) return;
  SendHostMessage(MessageChannelChanged, 1, 0);
  if (call.Ended()) return;
  ShowChannel(this, buttons);
}

void PlugIn::SetParameter(int32_t id, const int32_t* value, int32_t) {
  if (id != kChannelParameterId) return;
  const int32_t v = *value;
  ChangeChannel(v, IsChannelUnsigned(v), Buttons::Update);
}

int32_t PlugIn::GetParameter(int32_t id, int32_t* out) {
  if (id == kChannelParameterId) *out = channel.load(std::memory_order_relaxed);
  return 0;
}

void PlugIn::SaveState() {
  const HostCall call(this);
  int32_t copy = channel.load(std::memory_order_relaxed);
  SendHostMessage(MessageSaveState, static_cast<int32_t>(sizeof copy), AddressWord(&copy));
}

void PlugIn::LoadState() {
  const HostCall call(this);
  int32_t v = 0;  // stays red when the host has nothing saved
  SendHostMessage(MessageLoadState, static_cast<int32_t>(sizeof v), AddressWord(&v));
  if (call.Ended()) return;
  ChangeChannel(v, IsChannelSigned(v), Buttons::Update);
}

void PlugIn::RegisterParameters() {
  const HostCall call(this);
  struct Records {
    ParameterDescriptor descriptor;
    ParameterChoiceList list;
    ParameterChoice choices[3];
  } records;
  std::memset(&records.descriptor, 0, sizeof records.descriptor);
  CopyText(records.descriptor.name, "Vexelc");
  records.descriptor.hostByte = 1;
  records.descriptor.hostWord284 = 4;
  records.descriptor.hostWord288 = 4;
  records.descriptor.hostWord292 = 1;
  records.descriptor.choiceList = &records.list;

  records.list.hostWord0 = 2;
  records.list.hostWord1 = 16;
  records.list.count = 3;
  records.list.choices = records.choices;

  // The host lists blue, green, red; each choice carries its own index.
  CopyText(records.choices[0].label, "Blue");
  records.choices[0].value = &blueChoiceValue;
  CopyText(records.choices[1].label, "Green");
  records.choices[1].value = &greenChoiceValue;
  CopyText(records.choices[2].label, "Red");
  records.choices[2].value = &redChoiceValue;

  SendHostMessage(MessageRegisterParameters, 0, AddressWord(&records.descriptor));
}
