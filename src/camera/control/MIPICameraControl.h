// Control transport of a MIPI camera: V4L2 controls on the sensor's
// sub-device and I2C transfers on the bus of the module's controller.
#pragma once

#include "camera/control/CameraControl.h"
#include "platform/UniqueFd.h"

class MIPICameraControl : public CameraControl {
 public:
  // Opens the video node, the I2C bus and the sensor sub-device of the
  // record; a node that cannot be opened makes every request on it fail.
  explicit MIPICameraControl(cameraInfo info);

  // VIDIOC_S_CTRL / VIDIOC_G_CTRL on the sensor sub-device.
  int SetV4L2Control(v4l2_control* control) override;
  int GetV4L2Control(v4l2_control* control) override;
  // Both run the I2C transfer of the request, which must hold one (an
  // extension-unit query throws std::bad_variant_access).
  int I2CWrite(CameraControlRequest request) override;
  int I2CRead(CameraControlRequest request) override;

  // One combined transfer on the bus with the bus's retries and time-out
  // set first; a refused transfer is tried again, up to ten times, 1 ms
  // apart. 0, or -1 (logged).
  int ReadWriteI2C(i2c_rdwr_ioctl_data* transactions);

 private:
  ox::platform::UniqueFd i2cFd;
  ox::platform::UniqueFd subdevFd;
  ox::platform::UniqueFd videoFd;
};
