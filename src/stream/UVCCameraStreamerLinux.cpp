#include "stream/UVCCameraStreamerLinux.h"

#include <fcntl.h>
#include <linux/videodev2.h>

#include <cerrno>

#include "log/OxLogger.h"
#include "platform/Platform.h"
#include "stream/PixelFormats.h"

UVCCameraStreamerLinux::UVCCameraStreamerLinux(const cameraInfo& info)
    : CameraStreamer(info), deviceInfo(info) {
  fd = ox::platform::Current().Open(deviceInfo.devicePath, O_RDWR | O_NONBLOCK);
}

UVCCameraStreamerLinux::~UVCCameraStreamerLinux() {
  if (fd >= 0) ox::platform::Current().Close(fd);
}

int UVCCameraStreamerLinux::GetFormatList(std::vector<OxFormat>& list) {
  auto& platform = ox::platform::Current();
  list.clear();
  v4l2_capability capability{};
  if (platform.Ioctl(fd, VIDIOC_QUERYCAP, &capability) != 0 || capability.capabilities == 0) {
    return -1;
  }
  const uint32_t bufferType = (capability.capabilities & V4L2_CAP_VIDEO_CAPTURE_MPLANE)
                                  ? V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE
                                  : V4L2_BUF_TYPE_VIDEO_CAPTURE;

  // Each enumeration ends when the driver answers EINVAL; any other error
  // is a failure of the whole listing.
  int lastError = 0;
  v4l2_fmtdesc description{};
  description.type = bufferType;
  for (;; ++description.index) {
    if (platform.Ioctl(fd, VIDIOC_ENUM_FMT, &description) != 0) {
      lastError = errno;
      break;
    }
    v4l2_frmsizeenum size{};
    size.pixel_format = description.pixelformat;
    for (;; ++size.index) {
      if (platform.Ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) != 0) {
        lastError = errno;
        break;
      }
      v4l2_frmivalenum interval{};
      interval.pixel_format = description.pixelformat;
      interval.width = size.discrete.width;
      interval.height = size.discrete.height;
      for (;; ++interval.index) {
        if (platform.Ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) != 0) {
          lastError = errno;
          break;
        }
        const v4l2_fract& period = interval.discrete;
        OxFormat format{};
        format.index = 0;
        format.width = static_cast<uint16_t>(size.discrete.width);
        format.height = static_cast<uint16_t>(size.discrete.height);
        format.framerate =
            static_cast<uint16_t>(period.numerator == 0 ? 0 : period.denominator / period.numerator);
        format.format = ox::stream::ImageFormatFromFourcc(description.pixelformat);
        list.push_back(format);
      }
    }
  }
  return lastError == EINVAL ? 0 : -1;
}

// The pipeline operations arrive with USB streaming; until then they refuse.
int UVCCameraStreamerLinux::GetImage(uint8_t*, int*, uint16_t) {
  OX_ERROR("Streaming is not available in this build");
  return OX_FRAME_ERROR;
}

int UVCCameraStreamerLinux::SetFormat(OxFormat) {
  OX_ERROR("Streaming is not available in this build");
  return -1;
}

int UVCCameraStreamerLinux::StartStreaming() {
  OX_ERROR("Streaming is not available in this build");
  return -1;
}

int UVCCameraStreamerLinux::StopStreaming() {
  OX_ERROR("Streaming is not available in this build");
  return -1;
}
