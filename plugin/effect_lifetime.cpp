#include "plugin/effect_lifetime.h"

#include <new>

#include "plugin/qv_effect.h"

namespace {

constexpr size_t kFront = sizeof(EffectLifetime);

// One atomic step decides: whoever takes the count to zero on a released
// object frees it, so the memory goes back exactly once.
void Leave(EffectLifetime* lifetime) {
  const uint32_t after = lifetime->word.fetch_sub(kLifetimeOneCall) - kLifetimeOneCall;
  if (after == (kLifetimeDestroyed | kLifetimeRelease)) {
    lifetime->~EffectLifetime();
    ::operator delete(lifetime);
  }
}

}  // namespace

EffectLifetime* LifetimeOf(const QVEffect* effect) {
  auto* bytes = reinterpret_cast<uint8_t*>(const_cast<QVEffect*>(effect));
  return reinterpret_cast<EffectLifetime*>(bytes - kFront);
}

const void* AllocationOf(const QVEffect* effect) { return LifetimeOf(effect); }

HostCall::HostCall(const QVEffect* effect) : lifetime_(LifetimeOf(effect)) {
  lifetime_->word.fetch_add(kLifetimeOneCall);
}

HostCall::~HostCall() { Leave(lifetime_); }

bool HostCall::Ended() const { return (lifetime_->word.load() & kLifetimeDestroyed) != 0; }

void EndLifetime(const QVEffect* effect, uint32_t flags) {
  EffectLifetime* lifetime = LifetimeOf(effect);
  // The destructor counts as a call, so a release it asks for is decided by
  // the same single step as any other call's end.
  lifetime->word.fetch_add(kLifetimeOneCall);
  lifetime->word.fetch_or(kLifetimeDestroyed | ((flags & 1u) != 0 ? kLifetimeRelease : 0u));
  Leave(lifetime);
}

void* QVEffect::operator new(std::size_t size) noexcept {
  // A nothrow_t of its own: the std::nothrow object lives in the C++
  // runtime, which the plug-in does not link.
  void* block = ::operator new (kFront + size, std::nothrow_t{});
  if (block == nullptr) return nullptr;
  new (block) EffectLifetime{{0}};
  return static_cast<uint8_t*>(block) + kFront;
}

void QVEffect::operator delete(void* object) noexcept {
  if (object == nullptr) return;
  ::operator delete(static_cast<uint8_t*>(object) - kFront);
}
