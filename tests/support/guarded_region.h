/* GuardedPages (guarded_pages.h) for C tests: read-write pages between two
 * no-access pages, from VirtualAlloc on Windows and mmap elsewhere. */
#ifndef VX_GUARDED_REGION_H
#define VX_GUARDED_REGION_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct VxGuardedRegion VxGuardedRegion;

/* `bytes` rounded up to whole pages; null when even the unguarded fallback
 * could not be had. A failure of the system calls is reported (failure.h)
 * and leaves VxGuardedIsGuarded false. */
VxGuardedRegion* VxGuardedNew(size_t bytes);
void VxGuardedFree(VxGuardedRegion* region);

/* An access one byte before begin or at end faults. */
uint8_t* VxGuardedBegin(const VxGuardedRegion* region);
uint8_t* VxGuardedEnd(const VxGuardedRegion* region);
int VxGuardedIsGuarded(const VxGuardedRegion* region);

#ifdef __cplusplus
}
#endif

#endif
