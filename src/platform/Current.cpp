#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/LinuxPlatform.h"
#include "platform/Platform.h"

namespace ox::platform {
namespace {

struct Registry {
  std::mutex mutex;
  std::unique_ptr<Platform> current;
  VirtualPlatformFactory virtualFactory = nullptr;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

}  // namespace

void RegisterVirtualPlatformFactory(VirtualPlatformFactory factory) {
  std::lock_guard lock(registry().mutex);
  registry().virtualFactory = factory;
}

void Install(std::unique_ptr<Platform> platform) {
  std::lock_guard lock(registry().mutex);
  registry().current = std::move(platform);
}

Platform& Current() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  if (!r.current) {
    const char* board = std::getenv("ORVANESDK_VIRTUAL_BOARD");
    if (board && *board && r.virtualFactory) {
      r.current = r.virtualFactory(board);
    } else {
      if (board && *board) std::fprintf(stderr, "OrvaneSDK: no virtual board in this build\n");
      r.current = std::make_unique<LinuxPlatform>();
    }
  }
  return *r.current;
}

}  // namespace ox::platform
