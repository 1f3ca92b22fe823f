/*
 * Sends V4L2 control ioctls and UVC extension-unit queries to the camera's video node through the
 * platform layer. Every call goes through the one descriptor opened at construction.
 */
#include "camera/control/UVCCameraControlLinux.h"

#include <fcntl.h>

UVCCameraControlLinux::UVCCameraControlLinux(const cameraInfo& info)
    : UVCCameraControl(info),
      deviceInfo(info),
      fd(ox::platform::Current().Open(deviceInfo.devicePath, O_RDWR | O_NONBLOCK)) {}

int UVCCameraControlLinux::SetV4L2Control(v4l2_control* control) {
  return ox::platform::Current().Ioctl(fd.get(), VIDIOC_S_CTRL, control);
}

int UVCCameraControlLinux::GetV4L2Control(v4l2_control* control) {
  return ox::platform::Current().Ioctl(fd.get(), VIDIOC_G_CTRL, control);
}

int UVCCameraControlLinux::QueryV4L2Control(v4l2_queryctrl* query) {
  return ox::platform::Current().Ioctl(fd.get(), VIDIOC_QUERYCTRL, query);
}

int UVCCameraControlLinux::SetExtensionUnit(CameraControlRequest request) {
  return QueryExtensionUnit(request, UVC_SET_CUR);
}

int UVCCameraControlLinux::GetExtensionUnit(CameraControlRequest request) {
  return QueryExtensionUnit(request, UVC_GET_CUR);
}

int UVCCameraControlLinux::QueryExtensionUnit(CameraControlRequest request, uint8_t expectedQuery) {
  uvc_xu_control_query* query = std::get<uvc_xu_control_query*>(request);
  // The query code is checked before the ioctl, so SetExtensionUnit never sends a GET_CUR, and a
  // null query never reaches the driver.
  if (!query || query->query != expectedQuery) return -1;
  return ox::platform::Current().Ioctl(fd.get(), UVCIOC_CTRL_QUERY, query);
}
