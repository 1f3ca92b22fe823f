// Owns a descriptor of the operating system itself that the library hands
// to its caller, such as a DMA-buf descriptor of a frame: the platform never
// opened it, so it is closed with the system's close(2), not through the
// platform (on the virtual board too, where such descriptors are real).
#pragma once

#include "platform/OwnedFd.h"

namespace ox::platform {

struct CloseWithSystem {
  void operator()(int fd) const;
};

class SystemFd : public OwnedFd<CloseWithSystem> {
 public:
  using OwnedFd::OwnedFd;

  // A new descriptor of the same open file as `fd`, closed on exec; empty,
  // with errno set, when the system refuses.
  static SystemFd Duplicate(int fd);

  // Closes the descriptor now: 0, or -1 with errno set (also when none is
  // held). Empty afterwards either way, as close(2) leaves it.
  int close();
};

}  // namespace ox::platform
