// The global allocator replaced for a whole test program: link
// vx_allocation_watch into the program that watches, and into no other.
// Blocks come from malloc; nothrow new can be made to fail or to fill its
// blocks, and one block's release can be watched. A watched block is not
// given back when released: it stays as the release left it (or as the
// watcher's hook made it), so any late use lands in memory still there and
// shows instead of landing in someone else's.
#pragma once

#include <cstdint>
#include <functional>

// While one lives, nothrow new returns null.
class FailingNothrowNew {
 public:
  FailingNothrowNew();
  ~FailingNothrowNew();
  FailingNothrowNew(const FailingNothrowNew&) = delete;
  FailingNothrowNew& operator=(const FailingNothrowNew&) = delete;
};

// While one lives, nothrow new fills each block with `fill`.
class FillingNothrowNew {
 public:
  explicit FillingNothrowNew(uint8_t fill);
  ~FillingNothrowNew();
  FillingNothrowNew(const FillingNothrowNew&) = delete;
  FillingNothrowNew& operator=(const FillingNothrowNew&) = delete;
};

// Watches the release of `block` (as new gave it), one block at a time.
class WatchedRelease {
 public:
  // `onRelease`, when given, runs inside delete with the block, before the
  // release is counted.
  explicit WatchedRelease(const void* block, std::function<void(uint8_t* block)> onRelease = {});
  // Frees the block, released or not.
  ~WatchedRelease();
  WatchedRelease(const WatchedRelease&) = delete;
  WatchedRelease& operator=(const WatchedRelease&) = delete;

  int releases() const;
};
