// An flock(2) on a file of the machine the board runs on (a device's lock
// file in the state folder), held for the life of the object: the lock goes
// with the descriptor. The file is made when it does not exist.
#pragma once

#include <string>

#include "virtual/HostFd.h"

namespace ox::virt {

class FileLock {
 public:
  // `operation` as flock's: LOCK_SH or LOCK_EX, with LOCK_NB not to wait.
  FileLock(const std::string& path, int operation);

  bool Held() const { return error == 0; }
  // Why the lock is not held: the errno of open or flock (EWOULDBLOCK when
  // another holder has it and LOCK_NB was asked for).
  int Error() const { return error; }

 private:
  HostFd fd;
  int error = 0;
};

}  // namespace ox::virt
