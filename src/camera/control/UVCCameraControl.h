// Common base of the control transports of USB (UVC) cameras.
#pragma once

#include "camera/control/CameraControl.h"

class UVCCameraControl : public CameraControl {
 public:
  using CameraControl::CameraControl;
};
