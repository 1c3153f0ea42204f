// The effect object's layout as the host reads it, pinned; the slots and
// records are in hostapi/host_interface.h. offsetof on a class with virtual
// operations is conditionally supported; GCC lays it out as the host expects.
#pragma once

#include <cstddef>

#include "hostapi/host_interface.h"
#include "plug_in.h"

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(void*) == 4, "the host is a 32-bit process");
static_assert(offsetof(PlugIn, hostCallback) == 4);
static_assert(offsetof(PlugIn, hostWords) == 8);
static_assert(offsetof(PlugIn, hostByte) == 20);
static_assert(offsetof(PlugIn, hostContext) == 24);
static_assert(offsetof(PlugIn, zeroWords) == 28);
static_assert(offsetof(PlugIn, parentWindow) == 36);
static_assert(offsetof(PlugIn, wordTwo) == 40);
static_assert(offsetof(PlugIn, dialogWindow) == 44);
static_assert(offsetof(PlugIn, channel) == 48);
static_assert(offsetof(PlugIn, redChoiceValue) == 52);
static_assert(offsetof(PlugIn, greenChoiceValue) == 56);
static_assert(offsetof(PlugIn, blueChoiceValue) == 60);
static_assert(sizeof(PlugIn) == 64);
static_assert(sizeof(std::atomic<Channel>) == 4 && std::atomic<Channel>::is_always_lock_free);
#pragma GCC diagnostic pop
