// The effect object's layout as the host reads it, pinned; the slots and
// records are in hostapi/host_interface.h. offsetof on a class with virtual
// operations is conditionally supported; GCC lays it out as the host expects.
#pragma once

#include <cstddef>

#include "hostapi/host_interface.h"
#include "plugin/plug_in.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(void*) == 4, "the host is a 32-bit process");
static_assert(offsetof(PlugIn, hostCallback) == effect_field::kHostCallback);
static_assert(offsetof(PlugIn, hostWords) == effect_field::kHostWords);
static_assert(offsetof(PlugIn, hostByte) == effect_field::kHostByte);
static_assert(offsetof(PlugIn, hostContext) == effect_field::kHostContext);
static_assert(offsetof(PlugIn, zeroWords) == effect_field::kZeroWords);
static_assert(offsetof(PlugIn, parentWindow) == effect_field::kParentWindow);
static_assert(offsetof(PlugIn, wordTwo) == effect_field::kWordTwo);
static_assert(offsetof(PlugIn, dialogWindow) == effect_field::kDialogWindow);
static_assert(offsetof(PlugIn, channel) == effect_field::kChannel);
static_assert(offsetof(PlugIn, redChoiceValue) == effect_field::kChoiceValues);
static_assert(offsetof(PlugIn, greenChoiceValue) == effect_field::kChoiceValues + 4);
static_assert(offsetof(PlugIn, blueChoiceValue) == effect_field::kChoiceValues + 8);
static_assert(sizeof(PlugIn) == effect_field::kObjectBytes);
static_assert(sizeof(std::atomic<Channel>) == 4 && std::atomic<Channel>::is_always_lock_free);
#pragma GCC diagnostic pop
