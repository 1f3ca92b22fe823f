// The one table between V4L2 pixel formats, OX_IMAGE_FORMAT values and
// GStreamer caps names.
#pragma once

#include <orvanesdk/OxTypes.h>

#include <cstdint>

namespace ox::stream {

// OX_IMAGE_FORMAT of a V4L2 four-character code; NONE for codes not listed.
OX_IMAGE_FORMAT ImageFormatFromFourcc(uint32_t fourcc);
// V4L2 code of a format; 0 for NONE and unknown values.
uint32_t FourccFromImageFormat(int32_t format);
// GStreamer "video/x-raw" format name; "UYVY" for NONE, unknown values and
// MJPG (which uses "image/jpeg" caps instead).
const char* GstFormatName(int32_t format);

}  // namespace ox::stream
