#include "tests/support/guarded_pages.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#endif

#include <new>
#include <string>

#include "tests/support/failure.h"

#if defined(_WIN32)

size_t GuardedPages::PageSize() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
}

bool GuardedPages::Reserve(size_t inner, size_t page) {
  const size_t total = inner + 2 * page;
  auto* base =
      static_cast<uint8_t*>(VirtualAlloc(nullptr, total, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
  if (base == nullptr) {
    const DWORD error = GetLastError();
    ReportFailure(FailureMessage("VirtualAlloc of " + std::to_string(total) + " bytes", error));
  } else {
    DWORD old;
    const char* failed = nullptr;
    DWORD error = 0;
    if (!VirtualProtect(base, page, PAGE_NOACCESS, &old)) {
      error = GetLastError();
      failed = "VirtualProtect(PAGE_NOACCESS) of the page before";
    } else if (!VirtualProtect(base + page + inner, page, PAGE_NOACCESS, &old)) {
      error = GetLastError();
      failed = "VirtualProtect(PAGE_NOACCESS) of the page after";
    }
    if (failed == nullptr) {
      reservation_ = base;
      return true;
    }
    ReportFailure(FailureMessage(failed, error));
    VirtualFree(base, 0, MEM_RELEASE);
  }
  return false;
}

void GuardedPages::Release() {
  if (!VirtualFree(reservation_, 0, MEM_RELEASE)) {
    const DWORD error = GetLastError();
    ReportFailure(FailureMessage("VirtualFree", error));
  }
}

#else

size_t GuardedPages::PageSize() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }

bool GuardedPages::Reserve(size_t inner, size_t page) {
  const size_t total = inner + 2 * page;
  void* p = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) {
    ReportFailure(FailureMessage("mmap of " + std::to_string(total) + " bytes",
                                 static_cast<unsigned long>(errno)));
    return false;
  }
  auto* base = static_cast<uint8_t*>(p);
  if (mprotect(base, page, PROT_NONE) != 0 || mprotect(base + page + inner, page, PROT_NONE) != 0) {
    ReportFailure(FailureMessage("mprotect(PROT_NONE)", static_cast<unsigned long>(errno)));
    munmap(base, total);
    return false;
  }
  reservation_ = base;
  reservedBytes_ = total;
  return true;
}

void GuardedPages::Release() {
  if (munmap(reservation_, reservedBytes_) != 0) {
    ReportFailure(FailureMessage("munmap", static_cast<unsigned long>(errno)));
  }
}

#endif

GuardedPages::GuardedPages(size_t bytes) {
  const size_t page = PageSize();
  const size_t inner = (bytes + page - 1) / page * page;
  if (inner < bytes || inner > SIZE_MAX - 2 * page) {
    ReportFailure("GuardedPages of " + std::to_string(bytes) +
                  " bytes: more than the address space");
    return;
  }
  if (Reserve(inner, page)) {
    begin_ = static_cast<uint8_t*>(reservation_) + page;
    end_ = begin_ + inner;
    return;
  }
  heap_ = new (std::nothrow) uint8_t[inner];
  if (heap_ != nullptr) {
    begin_ = heap_;
    end_ = heap_ + inner;
  }
}

GuardedPages::GuardedPages(GuardedPages&& other) noexcept
    : reservation_(other.reservation_),
      reservedBytes_(other.reservedBytes_),
      heap_(other.heap_),
      begin_(other.begin_),
      end_(other.end_) {
  other.reservation_ = nullptr;
  other.heap_ = nullptr;
  other.begin_ = other.end_ = nullptr;
}

GuardedPages::~GuardedPages() {
  if (reservation_ != nullptr) Release();
  delete[] heap_;
}
