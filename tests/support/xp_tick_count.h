/* GetTickCount64 for test programs that must start on Windows XP, which
 * lacks it: the thread library linked into them imports it. Linked in as an
 * object (vx_xp_tick_count), its import slot replaces the system's, so the
 * program imports no such name; it calls the system's where there is one. */
#ifndef VX_XP_TICK_COUNT_H
#define VX_XP_TICK_COUNT_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* The 64-bit count from a 32-bit one that wraps every 49.7 days. `state`
 * (0 at first) holds the last result: a count that moved forward adds to it,
 * across a wrap too; one behind it (read before another thread's) leaves it.
 * Calls must come less than 24.8 days apart. */
uint64_t VxExtendTickCount(uint64_t* state, uint32_t now);

#ifdef __cplusplus
}
#endif

#endif
