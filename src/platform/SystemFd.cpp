/*
 * Closes and duplicates descriptors with the system calls directly; Duplicate and close report
 * refusal through errno, setting EBADF themselves for a negative or empty descriptor.
 */
#include "platform/SystemFd.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace ox::platform {

void CloseWithSystem::operator()(int fd) const {
  ::close(fd);
}

SystemFd SystemFd::Duplicate(int fd) {
  if (fd < 0) {
    errno = EBADF;
    return SystemFd();
  }
  return SystemFd(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
}

int SystemFd::close() {
  if (!isValid()) {
    errno = EBADF;
    return -1;
  }
  return ::close(release());
}

}  // namespace ox::platform
