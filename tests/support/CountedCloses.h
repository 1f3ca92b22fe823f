// The machine's own platform, recording every descriptor closed through it,
// installed as the process's platform: shows which owner closes a
// descriptor, and how often.
#pragma once

#include <memory>
#include <vector>

#include "platform/LinuxPlatform.h"
#include "support/ForwardingPlatform.h"

class CountedCloses : public ForwardingPlatform {
 public:
  CountedCloses() : ForwardingPlatform(std::make_unique<ox::platform::LinuxPlatform>()) {}

  // Installs a new one and returns it; it lives as long as the process.
  static CountedCloses& Install() {
    auto owned = std::make_unique<CountedCloses>();
    CountedCloses& platform = *owned;
    ox::platform::Install(std::move(owned));
    return platform;
  }

  int Close(int fd) override {
    closed.push_back(fd);
    return ForwardingPlatform::Close(fd);
  }

  std::vector<int> closed;  // in the order they were closed
};
