/*
 * Create always returns the Linux manager, whatever the board.
 */
#include "discovery/OxCameraManager.h"

#include "discovery/OxCameraManagerLinux.h"

std::unique_ptr<OxCameraManager> OxCameraManager::Create() {
  return std::make_unique<OxCameraManagerLinux>();
}
