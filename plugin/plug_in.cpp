#include "plug_in.h"

#include <windows.h>

#include <cstring>
#include <new>

#include "effect_layout.h"
#include "effect_name.h"

PlugIn::PlugIn(HostCallback callback, int32_t context, void* parent)
    : QVEffect(callback, context, parent),
      dialogWindow(nullptr),
      channel(ChannelRed),
      redChoiceValue(ChannelRed),
      greenChoiceValue(ChannelGreen),
      blueChoiceValue(ChannelBlue) {}

PlugIn* PlugIn::Destroy(uint32_t flags) {
  // The dialog outlives the object (its owner is the host's window). Cut its
  // tie to us so a later command finds no object; only our own tie, so a
  // handle the host already destroyed and Windows reused is left alone.
  HWND dialog = static_cast<HWND>(dialogWindow);
  if (dialog != nullptr &&
      GetWindowLongPtrA(dialog, GWLP_USERDATA) == reinterpret_cast<LONG_PTR>(this)) {
    SetWindowLongPtrA(dialog, GWLP_USERDATA, 0);
  }
  this->~PlugIn();
  if (flags & 1u) ::operator delete(this);
  return this;
}

void PlugIn::GetName(char* buffer) { std::memcpy(buffer, kEffectName, kEffectNameBytes); }

void* PlugIn::GetWindow() { return dialogWindow; }

// The words are dropped: the host expects the signals through the table.
int32_t PlugIn::Forward2(int32_t, int32_t) { return Signal129(); }
int32_t PlugIn::Forward3(int32_t, int32_t) { return Signal130(); }
