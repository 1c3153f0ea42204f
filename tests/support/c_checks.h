/* The checks of the C test programs (the frei0r hosts): a check that fails
 * says where and what, and counts; the program ends on the count. One
 * translation unit a program includes it. */
#ifndef VX_C_CHECKS_H
#define VX_C_CHECKS_H

#include <stdio.h>

static int failures;

#define EXPECT(cond, ...)                             \
  do {                                                \
    if (!(cond)) {                                    \
      ++failures;                                     \
      fprintf(stderr, "%s:%d: ", __FILE__, __LINE__); \
      fprintf(stderr, __VA_ARGS__);                   \
      fputc('\n', stderr);                            \
    }                                                 \
  } while (0)

/* main's status: 1 with the count on stderr when a check failed, else 0. */
static inline int ChecksStatus(void) {
  if (failures == 0) return 0;
  fprintf(stderr, "%d check(s) failed\n", failures);
  return 1;
}

#endif
