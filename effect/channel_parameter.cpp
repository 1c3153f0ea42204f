#include <windows.h>

#include <atomic>
#include <cstring>

#include "hostapi/host_records.h"
#include "plugin/plug_in.h"

namespace {

constexpr int32_t kChannelParameterId = 1;
constexpr int kFirstChannelButton = 1001;  // + Channel index

// SetParameter and the dialog test the range unsigned, LoadState signed;
// both accept exactly 0, 1 and 2.
bool IsChannelUnsigned(int32_t v) { return static_cast<uint32_t>(v) <= ChannelBlue; }
bool IsChannelSigned(int32_t v) { return v >= ChannelRed && v <= ChannelBlue; }

void CopyText(char (&field)[kHostTextSize], const char* text) {
  std::memcpy(field, text, std::strlen(text) + 1);
}

}  // namespace

void PlugIn::ChangeChannel(Channel v, bool accepted, Buttons buttons) {
  if (v == channel.load(std::memory_order_relaxed)) return;
  if (!accepted) return;
  SendHostMessage(MessageChannelChanging, 0, 0);
  channel.store(v, std::memory_order_relaxed);
  SendHostMessage(MessageChannelStored, 0, 0);
  SendHostMessage(MessageChannelChanged, 1, 0);
  if (buttons == Buttons::Update) {
    HWND dialog = static_cast<HWND>(dialogWindow);
    for (int id = kFirstChannelButton; id <= kFirstChannelButton + ChannelBlue; ++id) {
      CheckDlgButton(dialog, id, BST_UNCHECKED);
    }
    CheckDlgButton(dialog, kFirstChannelButton + channel.load(std::memory_order_relaxed),
                   BST_CHECKED);
  }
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
  int32_t copy = channel.load(std::memory_order_relaxed);
  SendHostMessage(MessageSaveState, static_cast<int32_t>(sizeof copy), AddressWord(&copy));
}

void PlugIn::LoadState() {
  int32_t v = 0;  // stays red when the host has nothing saved
  SendHostMessage(MessageLoadState, static_cast<int32_t>(sizeof v), AddressWord(&v));
  ChangeChannel(v, IsChannelSigned(v), Buttons::Update);
}

void PlugIn::RegisterParameters() {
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
