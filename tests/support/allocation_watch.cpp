#include "tests/support/allocation_watch.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

// These replace the global ones for the whole program, so new and free meet
// on purpose.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

namespace {
bool g_failNothrowNew = false;
bool g_fillNew = false;
uint8_t g_fill = 0;
void* g_watched = nullptr;
int g_releases = 0;
std::function<void(uint8_t*)> g_onRelease;
}  // namespace

void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (g_failNothrowNew) return nullptr;
  void* p = std::malloc(size ? size : 1);
  if (p != nullptr && g_fillNew) std::memset(p, g_fill, size);
  return p;
}
void* operator new(std::size_t size) {
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
  if (p != nullptr && p == g_watched) {
    if (g_onRelease) g_onRelease(static_cast<uint8_t*>(p));
    ++g_releases;
    return;  // kept until the watcher ends
  }
  std::free(p);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }

FailingNothrowNew::FailingNothrowNew() { g_failNothrowNew = true; }
FailingNothrowNew::~FailingNothrowNew() { g_failNothrowNew = false; }

FillingNothrowNew::FillingNothrowNew(uint8_t fill) {
  g_fill = fill;
  g_fillNew = true;
}
FillingNothrowNew::~FillingNothrowNew() { g_fillNew = false; }

WatchedRelease::WatchedRelease(const void* block, std::function<void(uint8_t*)> onRelease) {
  g_watched = const_cast<void*>(block);
  g_releases = 0;
  g_onRelease = std::move(onRelease);
}

WatchedRelease::~WatchedRelease() {
  std::free(g_watched);
  g_watched = nullptr;
  g_onRelease = nullptr;
}

int WatchedRelease::releases() const { return g_releases; }
