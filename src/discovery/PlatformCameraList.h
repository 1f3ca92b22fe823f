// The board's list of cameras, refreshed on request.
#pragma once

#include <vector>

#include "common/CameraInfo.h"

class PlatformCameraList {
 public:
  virtual ~PlatformCameraList() = default;
  // Replaces `out` with the current records; 0.
  virtual int EnumPlatformCameraDevices(std::vector<cameraInfo>& out) = 0;
};
