#include "guarded_pages.h"

#include <windows.h>

#include <new>
#include <string>

#include "failure.h"

size_t GuardedPages::PageSize() {
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  return info.dwPageSize;
}

GuardedPages::GuardedPages(size_t bytes) {
  const size_t page = PageSize();
  const size_t inner = (bytes + page - 1) / page * page;
  if (inner < bytes || inner > SIZE_MAX - 2 * page) {
    ReportFailure("GuardedPages of " + std::to_string(bytes) +
                  " bytes: more than the address space");
    return;
  }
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
      begin_ = base + page;
      end_ = begin_ + inner;
      return;
    }
    ReportFailure(FailureMessage(failed, error));
    VirtualFree(base, 0, MEM_RELEASE);
  }
  heap_ = new (std::nothrow) uint8_t[inner];
  if (heap_ != nullptr) {
    begin_ = heap_;
    end_ = heap_ + inner;
  }
}

GuardedPages::GuardedPages(GuardedPages&& other) noexcept
    : reservation_(other.reservation_), heap_(other.heap_), begin_(other.begin_), end_(other.end_) {
  other.reservation_ = nullptr;
  other.heap_ = nullptr;
  other.begin_ = other.end_ = nullptr;
}

GuardedPages::~GuardedPages() {
  if (reservation_ != nullptr && !VirtualFree(reservation_, 0, MEM_RELEASE)) {
    const DWORD error = GetLastError();
    ReportFailure(FailureMessage("VirtualFree", error));
  }
  delete[] heap_;
}
