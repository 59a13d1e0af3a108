// The browser's file system keeps files in memory and cannot reserve space
// ahead; this C library declares fallocate but has none, so it says so.
#include <fcntl.h>

#include <cerrno>

extern "C" int fallocate(int, int, off_t, off_t) {
  errno = EOPNOTSUPP;
  return -1;
}
