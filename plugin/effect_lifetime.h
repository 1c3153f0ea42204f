// The bookkeeping allocated in front of every effect object, outside the
// bytes the host sees. The host may destroy an object inside its handler of a
// message the object sends (it rebuilds its chain when told the channel or the
// format changed); the operation that sent the message must then stop without
// touching the object, and the memory must stay until that operation, and
// every one it runs in, has returned.
#pragma once

#include <atomic>
#include <cstdint>

class QVEffect;

struct alignas(8) EffectLifetime {
  // Bit 0: destroyed. Bit 1: the memory goes back with the last running call.
  // Above them, in steps of kOneCall: operations running in the object.
  std::atomic<uint32_t> word;
};

inline constexpr uint32_t kLifetimeDestroyed = 1;
inline constexpr uint32_t kLifetimeRelease = 2;
inline constexpr uint32_t kLifetimeOneCall = 4;

// Address arithmetic only: neither reads the object.
EffectLifetime* LifetimeOf(const QVEffect* effect);
const void* AllocationOf(const QVEffect* effect);

// Held for the whole of every operation that sends the host a message. Once
// Ended(), the operation returns at once: no further message, no byte of the
// object read or written.
class HostCall {
 public:
  explicit HostCall(const QVEffect* effect);
  ~HostCall();
  HostCall(const HostCall&) = delete;
  HostCall& operator=(const HostCall&) = delete;

  bool Ended() const;

 private:
  EffectLifetime* lifetime_;
};

// The destructor's last step, after the object's own destruction: marks it
// destroyed and, with bit 0 of `flags`, releases the memory now or, when
// called inside an operation of the object, as that operation's outermost
// call returns.
void EndLifetime(const QVEffect* effect, uint32_t flags);
