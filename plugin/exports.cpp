#include <windows.h>

#include <cstdint>
#include <cstring>
#include <type_traits>

#include "effect/settings_dialog.h"
#include "hostapi/host_interface.h"
#include "plugin/effect_name.h"
#include "plugin/module.h"
#include "plugin/plug_in.h"

// Its one reader is LoadEffect; the DLL's attach sets it.
HMODULE moduleHandle = nullptr;

extern "C" {

void __stdcall GetInfoEffect(char* nameBuffer, int32_t* kind, uint32_t* info) {
  std::memcpy(nameBuffer, kEffectName, kEffectNameBytes);
  *kind = kEffectKind;
  if (info != nullptr) {
    // Four plain stores, as the table is known here.
#pragma GCC unroll 4
    for (const InfoWord& word : kEffectInfoWords) info[word.index] = word.value;
  }
}

QVEffect* __stdcall LoadEffect(HostCallback hostCallback, int32_t hostContext, HWND parentWindow) {
  // Null from the allocator skips the constructor (its operator new is noexcept).
  PlugIn* effect = new PlugIn(hostCallback, hostContext, parentWindow);
  if (effect == nullptr) return nullptr;
  // The dialog initialises itself inside this call and sees a complete object.
  effect->dialogWindow = CreateSettingsDialog(moduleHandle, parentWindow, effect);
  return effect;
}

}  // extern "C"

// The exports are what hostapi/host_interface.h says a host calls.
static_assert(std::is_same_v<decltype(&GetInfoEffect), GetInfoEffectEntry>);
