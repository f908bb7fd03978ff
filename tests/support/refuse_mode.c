// Preloaded into the program by tests: every change of a file's mode is refused, as a FAT stick
// mounted without an owner or many network and phone mounts refuse it.
#define _GNU_SOURCE
#include <errno.h>
#include <sys/stat.h>

int chmod(const char* path, mode_t mode) {
  (void)path;
  (void)mode;
  errno = EPERM;
  return -1;
}

int fchmod(int fd, mode_t mode) {
  (void)fd;
  (void)mode;
  errno = EPERM;
  return -1;
}

int fchmodat(int dirfd, const char* path, mode_t mode, int flags) {
  (void)dirfd;
  (void)path;
  (void)mode;
  (void)flags;
  errno = EPERM;
  return -1;
}
