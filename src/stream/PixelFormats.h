// The one table between V4L2 pixel formats, OX_IMAGE_FORMAT values and
// GStreamer caps names.
#pragma once

#include <linux/videodev2.h>
#include <orvanesdk/OxTypes.h>

#include <cstdint>

#include "stream/GstHandles.h"

namespace ox::stream {

// OX_IMAGE_FORMAT of a V4L2 four-character code; NONE for codes not listed.
OX_IMAGE_FORMAT ImageFormatFromFourcc(uint32_t fourcc);
// V4L2 code of a format; 0 for NONE and unknown values.
uint32_t FourccFromImageFormat(int32_t format);
// GStreamer "video/x-raw" format name; "UYVY" for NONE, unknown values and
// MJPG (which uses "image/jpeg" caps instead).
const char* GstFormatName(int32_t format);

// The caps a format is captured with: "image/jpeg" for MJPG, "video/x-raw"
// with the format's name otherwise, at the frame period `interval`
// (numerator above 0; 2/15 for 7.5 frames per second).
gst::CapsPtr FormatCaps(const OxFormat& format, const v4l2_fract& interval);
// The same at `format.framerate`/1.
gst::CapsPtr FormatCaps(const OxFormat& format);

}  // namespace ox::stream
