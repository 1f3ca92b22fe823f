#include "stream/VideoNodeModes.h"

#include <cerrno>

#include "platform/Platform.h"
#include "stream/PixelFormats.h"

namespace ox::stream {

int ReadVideoNodeModes(int fd, std::vector<VideoNodeMode>& modes) {
  auto& platform = ox::platform::Current();
  modes.clear();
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
        modes.push_back(VideoNodeMode{description.pixelformat, size.discrete.width,
                                      size.discrete.height, interval.discrete});
      }
    }
  }
  return lastError == EINVAL ? 0 : -1;
}

uint16_t WholeFrameRate(const v4l2_fract& interval) {
  return static_cast<uint16_t>(interval.numerator == 0 ? 0
                                                       : interval.denominator / interval.numerator);
}

OxFormat ListedFormat(const VideoNodeMode& mode) {
  OxFormat format{};
  format.index = 0;
  format.width = static_cast<uint16_t>(mode.width);
  format.height = static_cast<uint16_t>(mode.height);
  format.framerate = WholeFrameRate(mode.interval);
  format.format = ImageFormatFromFourcc(mode.pixelFormat);
  return format;
}

}  // namespace ox::stream
