#include "guarded_region.h"

#include <cstdlib>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace {

size_t PageSize() {
#if defined(_WIN32)
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
#else
  return static_cast<size_t>(sysconf(_SC_PAGESIZE));
#endif
}

}  // namespace

GuardedRegion::GuardedRegion(size_t bytes) {
  const size_t page = PageSize();
  const size_t inner = (bytes + page - 1) / page * page;
  total_ = inner + 2 * page;
#if defined(_WIN32)
  base_ = static_cast<uint8_t*>(
      VirtualAlloc(nullptr, total_, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (base_ == nullptr) std::abort();
  DWORD old;
  if (!VirtualProtect(base_, page, PAGE_NOACCESS, &old) ||
      !VirtualProtect(base_ + page + inner, page, PAGE_NOACCESS, &old)) {
    std::abort();
  }
#else
  void* p = mmap(nullptr, total_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) std::abort();
  base_ = static_cast<uint8_t*>(p);
  if (mprotect(base_, page, PROT_NONE) != 0 ||
      mprotect(base_ + page + inner, page, PROT_NONE) != 0) {
    std::abort();
  }
#endif
  begin_ = base_ + page;
  end_ = begin_ + inner;
}

GuardedRegion::~GuardedRegion() {
#if defined(_WIN32)
  VirtualFree(base_, 0, MEM_RELEASE);
#else
  munmap(base_, total_);
#endif
}
