// Read-write pages between two no-access pages: an access one byte before
// begin() or at end() faults.
#pragma once

#include <cstddef>
#include <cstdint>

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
