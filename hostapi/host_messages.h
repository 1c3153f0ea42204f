// The host callback and the message codes the effect sends through it.
#pragma once

#include <cstdint>

// The effect object; a host knows it only by its table (host_interface.h).
class QVEffect;

// stdcall: (effect, message code, a, b) -> the host's answer.
using HostCallback = int32_t(__stdcall*)(QVEffect* effect, int32_t code, int32_t a, int32_t b);

enum HostMessage : int32_t {
  MessageForward2 = 2,
  MessageForward3 = 3,
  MessageBufferSize = 11,
  MessageSaveState = 13,
  MessageLoadState = 14,
  MessageLog = 16,
  MessageFormat = 26,
  MessageRegisterParameters = 27,
  MessageChannelChanged = 29,
  MessageSignal129 = 129,
  MessageSignal130 = 130,
  MessageChannelChanging = 131,
  MessageChannelStored = 132,
};

// A message's b word carrying an address in the 32-bit host process, and
// back.
inline int32_t AddressWord(const void* address) {
  return static_cast<int32_t>(reinterpret_cast<intptr_t>(address));
}
inline void* AddressFrom(int32_t word) {
  return reinterpret_cast<void*>(static_cast<uintptr_t>(static_cast<uint32_t>(word)));
}
