/*
 * Polls the capture node's current format through UvcFormats. It reports the format only when
 * width, height or fourcc differ from the last report, and it maps the fourcc to the module's
 * format code.
 */
#include "virtual/modules/StreamFormatWatch.h"

#include <linux/videodev2.h>

#include <algorithm>

namespace ox::virt {
namespace {

uint8_t FormatCode(uint32_t fourcc) {
  switch (fourcc) {
    case V4L2_PIX_FMT_UYVY:
    case V4L2_PIX_FMT_YUYV: return 0x50;
    case V4L2_PIX_FMT_MJPEG: return 0x01;
    default: return 0x00;
  }
}

}  // namespace

bool StreamFormatWatch::Changed(BridgeFormat& format) {
  if (!formats) return false;
  v4l2_format current{};
  current.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
  if (formats->Get(current) != 0) return false;
  const uint32_t now[3] = {current.fmt.pix.width, current.fmt.pix.height,
                           current.fmt.pix.pixelformat};
  // A failed Get or an unchanged format leaves `last` untouched for the next comparison.
  if (std::equal(now, now + 3, last)) return false;
  std::copy(now, now + 3, last);
  format.width = static_cast<uint16_t>(now[0]);
  format.height = static_cast<uint16_t>(now[1]);
  format.code = FormatCode(now[2]);
  return true;
}

}  // namespace ox::virt
