/*
 * Picks a node's capture buffer type from VIDIOC_QUERYCAP and steps V4L2 enumeration requests,
 * telling the EINVAL end of an enumeration apart from real failures.
 */
#include "stream/Enumeration.h"

#include <linux/videodev2.h>

#include <cerrno>

#include "platform/Platform.h"

namespace ox::stream {

uint32_t CaptureBufferType(int fd) {
  v4l2_capability capability{};
  if (ox::platform::Current().Ioctl(fd, VIDIOC_QUERYCAP, &capability) != 0 ||
      capability.capabilities == 0) {
    return 0;
  }
  return (capability.capabilities & V4L2_CAP_VIDEO_CAPTURE_MPLANE)
             ? V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE
             : V4L2_BUF_TYPE_VIDEO_CAPTURE;
}

bool NextEntry(int fd, unsigned long request, void* argument, int& failure) {
  if (failure != 0) return false;
  if (ox::platform::Current().Ioctl(fd, request, argument) == 0) return true;
  // Only EINVAL leaves `failure` at 0; any other errno is kept and ends every enclosing loop at
  // its next call.
  if (errno != EINVAL) failure = errno;
  return false;
}

}  // namespace ox::stream
