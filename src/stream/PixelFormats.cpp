/*
 * Maps between OX_IMAGE_FORMAT values, V4L2 four-character codes and GStreamer format names
 * through one fixed table, searched linearly in either direction, and builds a format's capture
 * caps from it. Each lookup returns the first matching row and falls back to NONE, 0 or "UYVY" for
 * a value that no row holds.
 */
#include "stream/PixelFormats.h"

#include <linux/videodev2.h>

#include <array>

namespace ox::stream {
namespace {

struct PixelFormat {
  OX_IMAGE_FORMAT format;
  uint32_t fourcc;
  const char* gstName;
};

// No format and no code appears in two rows, so each lookup has at most one match.
constexpr std::array<PixelFormat, 9> kPixelFormats{{
    {OX_IMAGE_FORMAT_YUY2, V4L2_PIX_FMT_YUYV, "YUY2"},
    {OX_IMAGE_FORMAT_UYVY, V4L2_PIX_FMT_UYVY, "UYVY"},
    {OX_IMAGE_FORMAT_NV12, V4L2_PIX_FMT_NV12, "NV12"},
    {OX_IMAGE_FORMAT_MJPG, V4L2_PIX_FMT_MJPEG, "UYVY"},
    {OX_IMAGE_FORMAT_BGRA, V4L2_PIX_FMT_ABGR32, "BGRA"},
    {OX_IMAGE_FORMAT_BGRX, V4L2_PIX_FMT_XBGR32, "BGRx"},
    {OX_IMAGE_FORMAT_BGR, V4L2_PIX_FMT_BGR24, "BGR"},
    {OX_IMAGE_FORMAT_RGB16, V4L2_PIX_FMT_RGB565, "RGB16"},
    {OX_IMAGE_FORMAT_RGB, V4L2_PIX_FMT_RGB24, "RGB"},
}};

// Returns nullptr on no match, so each caller picks its own fallback.
const PixelFormat* Find(int32_t format) {
  for (const auto& entry : kPixelFormats) {
    if (entry.format == format) return &entry;
  }
  return nullptr;
}

}  // namespace

OX_IMAGE_FORMAT ImageFormatFromFourcc(uint32_t fourcc) {
  for (const auto& entry : kPixelFormats) {
    if (entry.fourcc == fourcc) return entry.format;
  }
  return OX_IMAGE_FORMAT_NONE;
}

uint32_t FourccFromImageFormat(int32_t format) {
  const PixelFormat* entry = Find(format);
  return entry ? entry->fourcc : 0;
}

const char* GstFormatName(int32_t format) {
  const PixelFormat* entry = Find(format);
  return entry ? entry->gstName : "UYVY";
}

gst::CapsPtr FormatCaps(const OxFormat& format, const v4l2_fract& interval) {
  const int width = format.width;
  const int height = format.height;
  // A frame rate is the inverse of the frame period.
  const int rate = static_cast<int>(interval.denominator);
  const int per = static_cast<int>(interval.numerator);
  // MJPG is described by "image/jpeg" caps, which carry no format name.
  if (format.format == OX_IMAGE_FORMAT_MJPG) {
    return gst::CapsPtr(gst_caps_new_simple("image/jpeg", "width", G_TYPE_INT, width, "height",
                                            G_TYPE_INT, height, "framerate", GST_TYPE_FRACTION,
                                            rate, per, nullptr));
  }
  return gst::CapsPtr(gst_caps_new_simple(
      "video/x-raw", "format", G_TYPE_STRING, GstFormatName(format.format), "width", G_TYPE_INT,
      width, "height", G_TYPE_INT, height, "framerate", GST_TYPE_FRACTION, rate, per, nullptr));
}

gst::CapsPtr FormatCaps(const OxFormat& format) {
  // The period is 1/framerate, so 30 gives rate 30 and per 1, which is caps at 30/1.
  return FormatCaps(format, v4l2_fract{1, format.framerate});
}

}  // namespace ox::stream
