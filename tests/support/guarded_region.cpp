#include "tests/support/guarded_region.h"

#include <new>

#include "tests/support/guarded_pages.h"

struct VxGuardedRegion {
  explicit VxGuardedRegion(size_t bytes) : pages(bytes) {}
  GuardedPages pages;
};

VxGuardedRegion* VxGuardedNew(size_t bytes) {
  auto* region = new (std::nothrow) VxGuardedRegion(bytes);
  if (region != nullptr && region->pages.begin() == nullptr) {
    delete region;
    return nullptr;
  }
  return region;
}

void VxGuardedFree(VxGuardedRegion* region) { delete region; }

uint8_t* VxGuardedBegin(const VxGuardedRegion* region) { return region->pages.begin(); }
uint8_t* VxGuardedEnd(const VxGuardedRegion* region) { return region->pages.end(); }
int VxGuardedIsGuarded(const VxGuardedRegion* region) { return region->pages.guarded() ? 1 : 0; }
