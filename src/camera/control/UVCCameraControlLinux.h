// Control transport of a USB camera over its video node: V4L2 controls and
// the UVC driver's extension-unit query.
#pragma once

#include "camera/control/UVCCameraControl.h"
#include "platform/UniqueFd.h"

class UVCCameraControlLinux : public UVCCameraControl {
 public:
  // Opens the node; when that fails every operation answers -1.
  explicit UVCCameraControlLinux(const cameraInfo& info);

  int SetV4L2Control(v4l2_control* control) override;
  int GetV4L2Control(v4l2_control* control) override;
  int QueryV4L2Control(v4l2_queryctrl* query) override;
  // The request must hold an extension-unit query (an I2C request throws
  // std::bad_variant_access). Only UVC_SET_CUR is sent by SetExtensionUnit
  // and only UVC_GET_CUR by GetExtensionUnit; any other code is -1.
  int SetExtensionUnit(CameraControlRequest request) override;
  int GetExtensionUnit(CameraControlRequest request) override;

 private:
  int QueryExtensionUnit(CameraControlRequest request, uint8_t expectedQuery);

  cameraInfo deviceInfo;
  ox::platform::UniqueFd fd;
};
