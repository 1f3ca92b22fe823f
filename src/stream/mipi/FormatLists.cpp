// The format lists of MIPI cameras, from the sensor sub-device or from the
// capture node, and the sensor's bus code for a format.
#include <linux/media-bus-format.h>

#include "log/OxLogger.h"
#include "platform/SubdevApi.h"
#include "stream/Enumeration.h"
#include "stream/PixelFormats.h"
#include "stream/VideoNodeModes.h"
#include "stream/mipi/MIPICameraStreamer.h"

namespace {

// A sensor lists its modes on its source pad, pad 0.
constexpr uint32_t kSensorPad = 0;

// Both UYVY bus layouts give UYVY. Any code not in the switch gives OX_IMAGE_FORMAT_NONE, so such
// modes are still listed, but without an image format.
OX_IMAGE_FORMAT ImageFormatOfBusCode(uint32_t code) {
  switch (code) {
    case MEDIA_BUS_FMT_UYVY8_1X16:
    case MEDIA_BUS_FMT_UYVY8_2X8: return OX_IMAGE_FORMAT_UYVY;
    case MEDIA_BUS_FMT_YUYV8_2X8: return OX_IMAGE_FORMAT_YUY2;
    case MEDIA_BUS_FMT_JPEG_1X8: return OX_IMAGE_FORMAT_MJPG;
    default: return OX_IMAGE_FORMAT_NONE;
  }
}

// The bus codes the sensor offers on its source pad, in its order; a
// failure other than the end of the list is kept in `failure`.
std::vector<uint32_t> OfferedBusCodes(int sensorFd, int& failure) {
  std::vector<uint32_t> codes;
  ox::uapi::SubdevMbusCodeEnum code{};
  code.pad = kSensorPad;
  // TRY enumerates what the sensor could do without touching its active pad configuration.
  code.which = V4L2_SUBDEV_FORMAT_TRY;
  // Codes are asked for by index from 0, one at a time, until NextEntry stops.
  for (; ox::stream::NextEntry(sensorFd, VIDIOC_SUBDEV_ENUM_MBUS_CODE, &code, failure);
       ++code.index) {
    codes.push_back(code.code);
  }
  return codes;
}

}  // namespace

// Lists one entry for each code, size and interval the sensor gives, nested in that order: one
// code with two sizes of three intervals each gives six entries. All three enumerations share
// `failure`. A nonzero value at the end gives -1, and the entries already gathered stay in `list`.
int MIPICameraStreamer::GetV4L2SubdevFormatList(std::vector<OxFormat>& list) {
  list.clear();
  const int fd = sensorFd.get();
  int failure = 0;
  for (const uint32_t code : OfferedBusCodes(fd, failure)) {
    ox::uapi::SubdevFrameSizeEnum size{};
    size.pad = kSensorPad;
    size.code = code;
    size.which = V4L2_SUBDEV_FORMAT_TRY;
    for (; ox::stream::NextEntry(fd, VIDIOC_SUBDEV_ENUM_FRAME_SIZE, &size, failure); ++size.index) {
      ox::uapi::SubdevFrameIntervalEnum interval{};
      interval.pad = kSensorPad;
      interval.code = code;
      // Only each size entry's maximum is used, so a size range is listed as its largest size
      // alone.
      interval.width = size.max_width;
      interval.height = size.max_height;
      interval.which = V4L2_SUBDEV_FORMAT_TRY;
      for (; ox::stream::NextEntry(fd, VIDIOC_SUBDEV_ENUM_FRAME_INTERVAL, &interval, failure);
           ++interval.index) {
        OxFormat format{};
        format.width = static_cast<uint16_t>(size.max_width);
        format.height = static_cast<uint16_t>(size.max_height);
        // The interval is seconds per frame as a fraction, such as 1/30 for 30 frames a second.
        format.framerate = ox::stream::WholeFrameRate(interval.interval);
        format.format = ImageFormatOfBusCode(code);
        list.push_back(format);
      }
    }
  }
  return failure == 0 ? 0 : -1;
}

// One entry per mode of the capture node. Modes read before a failure are still listed, and the
// reader's result is passed on unchanged.
int MIPICameraStreamer::GetGenericFormatList(std::vector<OxFormat>& list) {
  list.clear();
  std::vector<ox::stream::VideoNodeMode> modes;
  const int result = ox::stream::ReadVideoNodeModes(videoFd.get(), modes);
  for (const ox::stream::VideoNodeMode& mode : modes)
    list.push_back(ox::stream::ListedFormat(mode));
  return result;
}

// Example: for UYVY on a sensor offering {UYVY8_2X8, UYVY8_1X16}, UYVY8_1X16 wins because it comes
// first in `preferred`. For BGRA there is no preference, so the sensor's first code is taken. With
// no offered codes, `code` stays 0. The result is 0 in every case.
int MIPICameraStreamer::ConvertV4L2Format(OxFormat format, v4l2_mbus_framefmt& out) {
  out = v4l2_mbus_framefmt{};
  out.width = format.width;
  out.height = format.height;
  out.field = V4L2_FIELD_NONE;
  out.colorspace = V4L2_COLORSPACE_SRGB;
  out.ycbcr_enc = V4L2_YCBCR_ENC_601;
  out.quantization = V4L2_QUANTIZATION_FULL_RANGE;
  out.xfer_func = V4L2_XFER_FUNC_SRGB;

  int failure = 0;
  const std::vector<uint32_t> offered = OfferedBusCodes(sensorFd.get(), failure);
  const auto offers = [&offered](uint32_t code) {
    for (const uint32_t each : offered) {
      if (each == code) return true;
    }
    return false;
  };
  std::vector<uint32_t> preferred;
  switch (format.format) {
    case OX_IMAGE_FORMAT_UYVY:
      preferred = {MEDIA_BUS_FMT_UYVY8_1X16, MEDIA_BUS_FMT_UYVY8_2X8};
      break;
    case OX_IMAGE_FORMAT_MJPG: preferred = {MEDIA_BUS_FMT_JPEG_1X8}; break;
    case OX_IMAGE_FORMAT_YUY2: preferred = {MEDIA_BUS_FMT_YUYV8_2X8}; break;
    default: break;
  }
  // The sensor's first code is the fallback; any offered preferred code then replaces it.
  out.code = offered.empty() ? 0 : offered.front();
  for (const uint32_t code : preferred) {
    if (offers(code)) {
      out.code = code;
      break;
    }
  }
  return 0;
}
