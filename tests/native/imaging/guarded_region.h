// Read-write pages between two no-access pages: an access one byte before
// begin() or at end() faults.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
// The Windows tree takes the host-side library's guarded pages, which report
// a failure to set them up as a test failure.
#include "hostkit/guarded_pages.h"
#include "hostkit/test_failures.h"
using GuardedRegion = GuardedPages;
#else
class GuardedRegion {
 public:
  explicit GuardedRegion(size_t bytes);  // rounded up to whole pages
  ~GuardedRegion();
  GuardedRegion(const GuardedRegion&) = delete;
  GuardedRegion& operator=(const GuardedRegion&) = delete;

  uint8_t* begin() const { return begin_; }
  uint8_t* end() const { return end_; }

 private:
  uint8_t* base_;
  size_t total_;
  uint8_t* begin_;
  uint8_t* end_;
};
#endif
