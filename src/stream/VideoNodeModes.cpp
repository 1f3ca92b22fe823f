#include "stream/VideoNodeModes.h"

#include <cerrno>

#include "platform/Platform.h"
#include "stream/PixelFormats.h"

namespace ox::stream {
namespace {

// One step of an enumeration: true while the driver answers. The driver
// ends an enumeration with EINVAL; any other error is a failure of the
// whole listing, kept in `failure`, and ends every enumeration around it
// too, so that an incomplete list is never taken for the whole one.
bool Next(int fd, unsigned long request, void* argument, int& failure) {
  if (failure != 0) return false;
  if (ox::platform::Current().Ioctl(fd, request, argument) == 0) return true;
  if (errno != EINVAL) failure = errno;
  return false;
}

}  // namespace

int ReadVideoNodeModes(int fd, std::vector<VideoNodeMode>& modes) {
  modes.clear();
  v4l2_capability capability{};
  if (ox::platform::Current().Ioctl(fd, VIDIOC_QUERYCAP, &capability) != 0 ||
      capability.capabilities == 0) {
    return -1;
  }
  const uint32_t bufferType = (capability.capabilities & V4L2_CAP_VIDEO_CAPTURE_MPLANE)
                                  ? V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE
                                  : V4L2_BUF_TYPE_VIDEO_CAPTURE;

  int failure = 0;
  v4l2_fmtdesc description{};
  description.type = bufferType;
  for (; Next(fd, VIDIOC_ENUM_FMT, &description, failure); ++description.index) {
    v4l2_frmsizeenum size{};
    size.pixel_format = description.pixelformat;
    for (; Next(fd, VIDIOC_ENUM_FRAMESIZES, &size, failure); ++size.index) {
      v4l2_frmivalenum interval{};
      interval.pixel_format = description.pixelformat;
      interval.width = size.discrete.width;
      interval.height = size.discrete.height;
      for (; Next(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval, failure); ++interval.index) {
        modes.push_back(VideoNodeMode{description.pixelformat, size.discrete.width,
                                      size.discrete.height, interval.discrete});
      }
    }
  }
  return failure == 0 ? 0 : -1;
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

const VideoNodeMode* FindListedMode(const std::vector<VideoNodeMode>& modes,
                                    const OxFormat& format) {
  const VideoNodeMode* truncated = nullptr;
  for (const VideoNodeMode& mode : modes) {
    const OxFormat listed = ListedFormat(mode);
    if (mode.interval.numerator == 0 || listed.format != format.format ||
        listed.width != format.width || listed.height != format.height ||
        listed.framerate != format.framerate) {
      continue;
    }
    if (mode.interval.denominator == uint64_t{mode.interval.numerator} * format.framerate) {
      return &mode;
    }
    if (!truncated) truncated = &mode;
  }
  return truncated;
}

}  // namespace ox::stream
