#include "tests/support/xp_tick_count.h"

#include <windows.h>

uint64_t VxExtendTickCount(uint64_t* state, uint32_t now) {
  uint64_t seen = __atomic_load_n(state, __ATOMIC_ACQUIRE);
  for (;;) {
    /* Counts move forward by less than half the 32-bit range between calls;
     * a count behind the last one was read before another thread's. */
    const uint32_t ahead = now - (uint32_t)seen;
    if (seen != 0 && ahead >= 0x80000000u) return seen;
    const uint64_t next = seen == 0 ? now : seen + ahead;
    if (__atomic_compare_exchange_n(state, &seen, next, 0, __ATOMIC_ACQ_REL, __ATOMIC_ACQUIRE)) {
      return next;
    }
  }
}

typedef ULONGLONG(WINAPI* TickCount64Function)(void);

static ULONGLONG WINAPI TickCount64(void) {
  static TickCount64Function system;
  static int looked;
  static uint64_t state;
  if (!__atomic_load_n(&looked, __ATOMIC_ACQUIRE)) {
    FARPROC found = GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "GetTickCount64");
    TickCount64Function function;
    /* ISO C has no conversion between function pointer types with another
     * signature: copy the address. */
    __builtin_memcpy(&function, &found, sizeof function);
    __atomic_store_n(&system, function, __ATOMIC_RELEASE);
    __atomic_store_n(&looked, 1, __ATOMIC_RELEASE);
  }
  const TickCount64Function function = __atomic_load_n(&system, __ATOMIC_ACQUIRE);
  if (function != NULL) return function();
  return VxExtendTickCount(&state, GetTickCount());
}

/* The slot the import library would fill: the name the callers' code
 * reaches GetTickCount64 through. */
#if defined(__i386__)
TickCount64Function vx_tick_count_slot __asm__("__imp__GetTickCount64@0") = TickCount64;
#else
TickCount64Function vx_tick_count_slot __asm__("__imp_GetTickCount64") = TickCount64;
#endif
