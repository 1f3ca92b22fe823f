// Makes libcamera enable the media links of the board's sensors so that the
// V4L2 enumeration that follows finds them. Appends no records itself.
#pragma once

#include "discovery/mipi/OxMIPIDeviceEnumerator.h"

class OxMIPIEnumeratorLibcam : public OxMIPIDeviceEnumerator {
 public:
  // Link set-up through libcamera is not part of this build yet: does
  // nothing and fails.
  int Enumerate(std::vector<cameraInfo>& list) override;
};
