/*
 * Turns what a V4L2 node reports into the modes and caps of the virtual source. CaptureBufferType
 * asks the node's capabilities which capture buffer type to use, and ReadSourceModes walks
 * formats, then discrete sizes, then discrete frame intervals, keeping one SourceMode per
 * combination. CapsOfMode maps a mode's fourcc through the table to raw video or JPEG caps, fixed
 * to its size and rate. AllModeCaps gives the open-ended caps used before any node is read.
 */
#include "virtual/gst/SourceModes.h"

#include <gst/video/video.h>
#include <linux/videodev2.h>

#include <array>

#include "platform/Platform.h"

namespace ox::virt {
namespace {

struct FourccFormat {
  uint32_t fourcc;
  GstVideoFormat raw;  // UNKNOWN: compressed, carried as image/jpeg
};

// The pixel formats of USB video class devices, named as GStreamer's own
// V4L2 source names them.
constexpr std::array<FourccFormat, 10> kPixelFormats{{
    {V4L2_PIX_FMT_YUYV, GST_VIDEO_FORMAT_YUY2},
    {V4L2_PIX_FMT_UYVY, GST_VIDEO_FORMAT_UYVY},
    {V4L2_PIX_FMT_NV12, GST_VIDEO_FORMAT_NV12},
    {V4L2_PIX_FMT_ABGR32, GST_VIDEO_FORMAT_BGRA},
    {V4L2_PIX_FMT_XBGR32, GST_VIDEO_FORMAT_BGRx},
    {V4L2_PIX_FMT_BGR24, GST_VIDEO_FORMAT_BGR},
    {V4L2_PIX_FMT_RGB565, GST_VIDEO_FORMAT_RGB16},
    {V4L2_PIX_FMT_RGB24, GST_VIDEO_FORMAT_RGB},
    {V4L2_PIX_FMT_GREY, GST_VIDEO_FORMAT_GRAY8},
    {V4L2_PIX_FMT_MJPEG, GST_VIDEO_FORMAT_UNKNOWN},
}};

// Linear search of the table; null for a fourcc not in it, which makes CapsOfMode return null for
// that mode.
const FourccFormat* Find(uint32_t fourcc) {
  for (const auto& entry : kPixelFormats) {
    if (entry.fourcc == fourcc) return &entry;
  }
  return nullptr;
}

GstStructure* StructureOf(const FourccFormat& format) {
  if (format.raw == GST_VIDEO_FORMAT_UNKNOWN) return gst_structure_new_empty("image/jpeg");
  return gst_structure_new("video/x-raw", "format", G_TYPE_STRING,
                           gst_video_format_to_string(format.raw), nullptr);
}

}  // namespace

// Returns 0 when the capability query fails or the node captures in neither way; a node offering
// both is treated as multiplanar.
uint32_t CaptureBufferType(platform::Platform& board, int fd) {
  v4l2_capability capability{};
  if (board.Ioctl(fd, VIDIOC_QUERYCAP, &capability) != 0) return 0;
  // When V4L2_CAP_DEVICE_CAPS is set, device_caps describes this node alone, while capabilities
  // covers the whole device.
  const uint32_t caps = (capability.capabilities & V4L2_CAP_DEVICE_CAPS) ? capability.device_caps
                                                                         : capability.capabilities;
  if (caps & V4L2_CAP_VIDEO_CAPTURE_MPLANE) return V4L2_BUF_TYPE_VIDEO_CAPTURE_MPLANE;
  if (caps & V4L2_CAP_VIDEO_CAPTURE) return V4L2_BUF_TYPE_VIDEO_CAPTURE;
  return 0;
}

std::vector<SourceMode> ReadSourceModes(platform::Platform& board, int fd) {
  std::vector<SourceMode> modes;
  const uint32_t type = CaptureBufferType(board, fd);
  if (type == 0) return modes;

  v4l2_fmtdesc description{};
  description.type = type;
  // Each enumeration runs until its ioctl fails, which ends the list for that index.
  for (; board.Ioctl(fd, VIDIOC_ENUM_FMT, &description) == 0; ++description.index) {
    v4l2_frmsizeenum size{};
    size.pixel_format = description.pixelformat;
    for (; board.Ioctl(fd, VIDIOC_ENUM_FRAMESIZES, &size) == 0; ++size.index) {
      // A stepwise or continuous size range stops this format's sizes, so only discrete sizes
      // become modes.
      if (size.type != V4L2_FRMSIZE_TYPE_DISCRETE) break;
      v4l2_frmivalenum interval{};
      interval.pixel_format = description.pixelformat;
      interval.width = size.discrete.width;
      interval.height = size.discrete.height;
      // An interval of 1/30 s becomes a rate of 30/1, the interval's fields swapped.
      for (; board.Ioctl(fd, VIDIOC_ENUM_FRAMEINTERVALS, &interval) == 0; ++interval.index) {
        if (interval.type != V4L2_FRMIVAL_TYPE_DISCRETE) break;
        // A zero term would give a zero or undefined rate, so the interval is skipped.
        if (interval.discrete.numerator == 0 || interval.discrete.denominator == 0) continue;
        // A frame interval is the inverse of the frame rate.
        modes.push_back(SourceMode{description.pixelformat, size.discrete.width,
                                   size.discrete.height, interval.discrete.denominator,
                                   interval.discrete.numerator});
      }
    }
  }
  return modes;
}

GstCaps* CapsOfMode(const SourceMode& mode) {
  const FourccFormat* format = Find(mode.fourcc);
  if (!format) return nullptr;
  GstStructure* structure = StructureOf(*format);
  gst_structure_set(structure, "width", G_TYPE_INT, static_cast<int>(mode.width), "height",
                    G_TYPE_INT, static_cast<int>(mode.height), "framerate", GST_TYPE_FRACTION,
                    static_cast<int>(mode.rateNumerator), static_cast<int>(mode.rateDenominator),
                    "pixel-aspect-ratio", GST_TYPE_FRACTION, 1, 1, nullptr);
  return gst_caps_new_full(structure, nullptr);
}

// Any size and rate, raw video of any format or JPEG.
GstCaps* AllModeCaps() {
  return gst_caps_from_string(
      "video/x-raw, width=(int)[1, 2147483647], height=(int)[1, 2147483647], "
      "framerate=(fraction)[0/1, 2147483647/1]; "
      "image/jpeg, width=(int)[1, 2147483647], height=(int)[1, 2147483647], "
      "framerate=(fraction)[0/1, 2147483647/1]");
}

}  // namespace ox::virt
