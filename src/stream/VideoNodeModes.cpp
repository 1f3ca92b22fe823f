/*
 * Reads a V4L2 node's modes as three nested enumerations: formats, their sizes and each size's
 * intervals. It turns each mode into a format-list entry with a whole frame rate, and maps such an
 * entry back to the mode's exact frame period for caps. The round trip loses the fraction, so
 * FindListedMode compares whole rates first and then prefers an exact period.
 */
#include "stream/VideoNodeModes.h"

#include <cerrno>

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
  // NextEntry shares `failure` across all three loops, so a failed inner request also ends the
  // outer ones.
  for (; NextEntry(fd, VIDIOC_ENUM_FMT, &description, failure); ++description.index) {
    v4l2_frmsizeenum size{};
    size.pixel_format = description.pixelformat;
    for (; NextEntry(fd, VIDIOC_ENUM_FRAMESIZES, &size, failure); ++size.index) {
      // A driver that takes any size of a range lists the range once; its
      // largest size stands for it.
      const bool discrete = size.type == V4L2_FRMSIZE_TYPE_DISCRETE;
      const uint32_t width = discrete ? size.discrete.width : size.stepwise.max_width;
      const uint32_t height = discrete ? size.discrete.height : size.stepwise.max_height;
      v4l2_frmivalenum interval{};
      interval.pixel_format = description.pixelformat;
      interval.width = width;
      interval.height = height;
      for (; NextEntry(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval, failure); ++interval.index)
        modes.push_back(VideoNodeMode{description.pixelformat, width, height, interval.discrete});
      // A driver without frame intervals leaves the rate to the stream: the
      // size is listed at rate 0.
      if (interval.index == 0 && failure == ENOTTY) {
        // Clearing ENOTTY lets the next sizes and formats be read; this happens only when the very
        // first interval request of a size failed.
        failure = 0;
        modes.push_back(VideoNodeMode{description.pixelformat, width, height, v4l2_fract{0, 0}});
      }
      // Only index 0 describes a range, so the loop stops after it.
      if (!discrete) break;
    }
  }
  return failure == 0 ? 0 : -1;
}

uint16_t WholeFrameRate(const v4l2_fract& interval) {
  // For 2/15 this is 15/2, which integer division makes 7.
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
    // A period of 0 has no rate to capture at, so it never matches.
    if (mode.interval.numerator == 0 || listed.format != format.format ||
        listed.width != format.width || listed.height != format.height ||
        listed.framerate != format.framerate) {
      continue;
    }
    // Widened to 64 bits so that the product cannot overflow. For entry 7, a period of 1/7 matches
    // here, while 2/15 (15 against 14) is kept only as a fallback.
    if (mode.interval.denominator == uint64_t{mode.interval.numerator} * format.framerate) {
      return &mode;
    }
    if (!truncated) truncated = &mode;
  }
  return truncated;
}

gst::CapsPtr CapsForListedFormat(int fd, const OxFormat& format) {
  std::vector<VideoNodeMode> modes;
  // The result is ignored: a partial list still serves, and finding no match falls back to the
  // whole rate.
  ReadVideoNodeModes(fd, modes);
  const VideoNodeMode* listed = FindListedMode(modes, format);
  return listed ? FormatCaps(format, listed->interval) : FormatCaps(format);
}

}  // namespace ox::stream
