/*
 * Opens or creates the lock file, then flocks it, retrying on EINTR; any failure keeps its errno
 * and leaves no descriptor open.
 */
#include "virtual/FileLock.h"

#include <fcntl.h>
#include <sys/file.h>

#include <cerrno>

namespace ox::virt {

FileLock::FileLock(const std::string& path, int operation)
    : fd(::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
  if (!fd.isValid()) {
    error = errno;
    return;
  }
  int result;
  do {
    result = ::flock(fd.get(), operation);
  } while (result != 0 && errno == EINTR);
  if (result != 0) {
    error = errno;
    fd.reset();
  }
}

}  // namespace ox::virt
