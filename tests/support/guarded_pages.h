// Read-write pages between two no-access pages, from VirtualAlloc on Windows
// and mmap elsewhere: an access one byte before begin() or at end() faults.
#pragma once

#include <cstddef>
#include <cstdint>

class GuardedPages {
 public:
  // `bytes` rounded up to whole pages. When the system refuses the pages the
  // failure is reported (failure.h) and the window is plain heap memory
  // without guards, so a test goes on to fail cleanly instead of crashing;
  // if even the heap has no room, begin() and end() are null.
  explicit GuardedPages(size_t bytes);
  ~GuardedPages();
  GuardedPages(GuardedPages&& other) noexcept;
  GuardedPages(const GuardedPages&) = delete;
  GuardedPages& operator=(const GuardedPages&) = delete;
  GuardedPages& operator=(GuardedPages&&) = delete;

  uint8_t* begin() const { return begin_; }
  uint8_t* end() const { return end_; }
  // False when the guards could not be set up.
  bool guarded() const { return reservation_ != nullptr; }

  static size_t PageSize();

 private:
  bool Reserve(size_t inner, size_t page);  // sets reservation_; false: reported
  void Release();

  void* reservation_ = nullptr;  // the system's, guards included
  size_t reservedBytes_ = 0;
  uint8_t* heap_ = nullptr;  // the fallback
  uint8_t* begin_ = nullptr;
  uint8_t* end_ = nullptr;
};
