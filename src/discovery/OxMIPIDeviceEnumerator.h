// A finder of MIPI CSI-2 cameras: appends one record per camera it finds.
#pragma once

#include <vector>

#include "common/CameraInfo.h"

class OxMIPIDeviceEnumerator {
 public:
  virtual ~OxMIPIDeviceEnumerator() = default;
  // Appends the cameras found to `list`; 0, or -1 on failure (records
  // appended before the failure stay).
  virtual int Enumerate(std::vector<cameraInfo>& list) = 0;
};
