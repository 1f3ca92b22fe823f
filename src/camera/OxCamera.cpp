/*
 * Creates and drops a camera's streamer and control transport. A MIPI interface in the camera's
 * record picks the MIPI implementations, and any other interface gets the UVC ones. Open builds
 * both before checking either.
 */
#include "camera/OxCamera.h"

#include "camera/control/MIPICameraControl.h"
#include "camera/control/UVCCameraControlLinux.h"
#include "log/OxLogger.h"
#include "stream/UVCCameraStreamerLinux.h"
#include "stream/mipi/MIPICameraStreamer.h"

namespace {

bool IsMipi(const cameraInfo& info) {
  return info.interfaceType == OX_CAMERA_INTERFACE_MIPI;
}

}  // namespace

int OxCamera::Open() {
  streamer = CreateStreamer();
  control = CreateControl();
  if (!streamer) {
    OX_ERROR("Failed to create streamer");
    return -1;
  }
  if (!control) {
    OX_ERROR("Failed to create control");
    return -1;
  }
  return 0;
}

int OxCamera::Close() {
  streamer.reset();
  control.reset();
  return 0;
}

// Both factories test the same IsMipi, so the streamer and the control always come from the same
// family.
std::unique_ptr<CameraStreamer> OxCamera::CreateStreamer() const {
  if (IsMipi(info)) return std::make_unique<MIPICameraStreamer>(info);
  return std::make_unique<UVCCameraStreamerLinux>(info);
}

std::shared_ptr<CameraControl> OxCamera::CreateControl() const {
  if (IsMipi(info)) return std::make_shared<MIPICameraControl>(info);
  return std::make_shared<UVCCameraControlLinux>(info);
}
