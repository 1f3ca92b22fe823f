// A descriptor of the machine the board runs on (a state file, its lock),
// closed with close(2) when its owner goes. The board's own descriptors
// (its /dev nodes) are closed through the board instead.
#pragma once

#include <unistd.h>

#include "platform/OwnedFd.h"

namespace ox::virt {

struct CloseHostFd {
  void operator()(int fd) const { ::close(fd); }
};

using HostFd = platform::OwnedFd<CloseHostFd>;

}  // namespace ox::virt
