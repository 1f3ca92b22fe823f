// The control transport of a camera: V4L2 controls for the standard image
// properties and a raw channel (I2C transfers or UVC extension-unit queries)
// for register access.
#pragma once

#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <linux/usb/video.h>
#include <linux/uvcvideo.h>
#include <linux/videodev2.h>

#include <variant>

#include "common/CameraInfo.h"

using CameraControlRequest = std::variant<i2c_rdwr_ioctl_data*, uvc_xu_control_query*>;

class CameraControl {
 public:
  explicit CameraControl(const cameraInfo& info) : info(info) {}
  virtual ~CameraControl() = default;

  // Each returns the ioctl's result (-1 with errno set on failure), or -1
  // when the operation does not apply to this transport.
  virtual int SetV4L2Control(v4l2_control*) { return -1; }
  virtual int GetV4L2Control(v4l2_control*) { return -1; }
  virtual int QueryV4L2Control(v4l2_queryctrl*) { return -1; }
  virtual int I2CWrite(CameraControlRequest) { return -1; }
  virtual int I2CRead(CameraControlRequest) { return -1; }
  virtual int SetExtensionUnit(CameraControlRequest) { return -1; }
  virtual int GetExtensionUnit(CameraControlRequest) { return -1; }

 protected:
  cameraInfo info;
};
