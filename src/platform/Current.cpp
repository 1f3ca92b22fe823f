#include <cstdlib>
#include <mutex>

#include "platform/LinuxPlatform.h"
#include "platform/Platform.h"
#include "platform/UnavailablePlatform.h"
#include "platform/VirtualBoardLoader.h"

namespace ox::platform {
namespace {

struct Registry {
  std::mutex mutex;
  std::unique_ptr<Platform> current;
};

Registry& registry() {
  static Registry instance;
  return instance;
}

// The board of ORVANESDK_VIRTUAL_BOARD from the virtual board installed
// beside the library; a process that asked for a board never falls back to
// the real one, but to a platform whose every request fails.
std::unique_ptr<Platform> VirtualBoard(const std::string& board) {
  std::string error;
  auto platform = LoadVirtualBoard(LibraryFolder(), board, error);
  if (platform) return platform;
  return std::make_unique<UnavailablePlatform>(
      error + "; install it beside the library, or unset ORVANESDK_VIRTUAL_BOARD");
}

}  // namespace

void Install(std::unique_ptr<Platform> platform) {
  std::lock_guard lock(registry().mutex);
  registry().current = std::move(platform);
}

Platform& Current() {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  if (!r.current) {
    const char* board = std::getenv("ORVANESDK_VIRTUAL_BOARD");
    if (board && *board) {
      r.current = VirtualBoard(board);
    } else {
      r.current = std::make_unique<LinuxPlatform>();
    }
  }
  return *r.current;
}

std::string UnavailableReason() {
  const auto* unavailable = dynamic_cast<const UnavailablePlatform*>(&Current());
  return unavailable ? unavailable->Reason() : std::string();
}

}  // namespace ox::platform
