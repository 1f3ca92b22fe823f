#include "stream/VideoNodeModes.h"

#include "stream/Enumeration.h"
#include "stream/PixelFormats.h"

namespace ox::stream {

int ReadVideoNodeModes(int fd, std::vector<VideoNodeMode>& modes) {
  modes.clear();
  const uint32_t bufferType = CaptureBufferType(fd);
  if (bufferType == 0) return -1;

  int failure = 0;
  v4l2_fmtdesc description{};
  description.type = bufferType;
  for (; NextEntry(fd, VIDIOC_ENUM_FMT, &description, failure); ++description.index) {
    v4l2_frmsizeenum size{};
    size.pixel_format = description.pixelformat;
    for (; NextEntry(fd, VIDIOC_ENUM_FRAMESIZES, &size, failure); ++size.index) {
      v4l2_frmivalenum interval{};
      interval.pixel_format = description.pixelformat;
      interval.width = size.discrete.width;
      interval.height = size.discrete.height;
      for (; NextEntry(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval, failure); ++interval.index) {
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
