// The native tree's guarded pages; the Windows tree uses the host-side
// library's (see guarded_region.h).
#include "guarded_region.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

GuardedRegion::GuardedRegion(size_t bytes) {
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  const size_t inner = (bytes + page - 1) / page * page;
  total_ = inner + 2 * page;
  void* p = mmap(nullptr, total_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) std::abort();
  base_ = static_cast<uint8_t*>(p);
  if (mprotect(base_, page, PROT_NONE) != 0 ||
      mprotect(base_ + page + inner, page, PROT_NONE) != 0) {
    std::abort();
  }
  begin_ = base_ + page;
  end_ = begin_ + inner;
}

GuardedRegion::~GuardedRegion() { munmap(base_, total_); }
