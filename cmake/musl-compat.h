// Included first in every file of the Android builds. The C++ library's
// headers come from Debian's cross compilers, configured for glibc; these are
// the few glibc names they use that musl lacks. Nothing here is called.
#pragma once

#define __GLIBC_PREREQ(major, minor) 0

#ifdef __cplusplus
#include <locale.h>
#include <pthread.h>
#include <time.h>

typedef locale_t __locale_t;
extern "C" int pthread_cond_clockwait(pthread_cond_t*, pthread_mutex_t*, clockid_t, const struct timespec*);
#endif
