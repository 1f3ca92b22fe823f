// A finder of MIPI CSI-2 cameras: appends one record per camera it finds.
#pragma once

#include <orvanesdk/OxMedia.h>

#include <vector>

#include "common/CameraInfo.h"

class OxMIPIDeviceEnumerator {
 public:
  virtual ~OxMIPIDeviceEnumerator() = default;
  // Appends the cameras found to `list`; 0, or -1 on failure (records
  // appended before the failure stay).
  virtual int Enumerate(std::vector<cameraInfo>& list) = 0;

  // Chooses the board's capture media device (OxGetMediaDevice): 0 with
  // `info` filled, or -1 with `info` untouched. Each enumerator calls it
  // once, when it is made.
  int GetMediaDevice(media_info& info);
};
