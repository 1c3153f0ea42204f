/* The iconv calls of MLT's Windows code, for its MinGW build in our tests:
 * every conversion is refused, which MLT handles by keeping the text as it
 * is (it converts only file names between UTF-8 and the ANSI code page, and
 * the tests name no file with characters outside ASCII). */
#ifndef VX_MLT_SHIM_ICONV_H
#define VX_MLT_SHIM_ICONV_H

#include <errno.h>
#include <stddef.h>

typedef void* iconv_t;

static inline iconv_t iconv_open(const char* to, const char* from) {
  (void)to;
  (void)from;
  errno = EINVAL;
  return (iconv_t)-1;
}

static inline size_t iconv(iconv_t cd, char** in, size_t* in_left, char** out, size_t* out_left) {
  (void)cd;
  (void)in;
  (void)in_left;
  (void)out;
  (void)out_left;
  errno = EBADF;
  return (size_t)-1;
}

static inline int iconv_close(iconv_t cd) {
  (void)cd;
  return 0;
}

#endif
