// Owns a descriptor opened through the platform and closes it through the
// platform when it goes out of scope.
#pragma once

#include "platform/OwnedFd.h"
#include "platform/Platform.h"

namespace ox::platform {

struct CloseThroughPlatform {
  void operator()(int fd) const { Current().Close(fd); }
};

using UniqueFd = OwnedFd<CloseThroughPlatform>;

}  // namespace ox::platform
