// Which processor family this build is for. Each form's folder builds its
// forms only for the family whose instructions they use, and the form table
// lists only those.
#pragma once

#if defined(__i386__) || defined(__x86_64__)
#define VX_X86 1
#else
#define VX_X86 0
#endif

#if defined(__aarch64__)
#define VX_AARCH64 1
#else
#define VX_AARCH64 0
#endif
