/*
 * Pairs the words of board files with the kernel's media-controller and V4L2 constants, one table
 * per kind of value, and looks words up in them. Each table is a function-local static, built on
 * the first call and handed out by reference, so every caller shares one vector and its order.
 * ValueNamed turns a word into its constant by scanning a table. NameList spells the same table
 * back as the allowed words for a message when a lookup fails.
 */
#include "virtual/media/MediaNames.h"

#include <linux/media-bus-format.h>
#include <linux/media.h>
#include <linux/videodev2.h>

#include "platform/SubdevApi.h"

// Stringizes the argument and pastes it onto the MEDIA_BUS_FMT_ prefix, so the word and the
// constant come from one token and cannot drift apart: OX_MBUS(Y8_1X8) becomes {"Y8_1X8",
// MEDIA_BUS_FMT_Y8_1X8}.
#define OX_MBUS(name)           \
  NamedValue {                  \
#name, MEDIA_BUS_FMT_##name \
  }

namespace ox::virt {

// Bus codes are spelled exactly as their macro suffix, in upper case, so a board file writes
// SRGGB10_1X10 for MEDIA_BUS_FMT_SRGGB10_1X10.
const std::vector<NamedValue>& MbusCodeNames() {
  // This order is the order NameList prints in an error message, and lookups scan it front to
  // back.
  static const std::vector<NamedValue> kNames = {OX_MBUS(FIXED),
                                                 OX_MBUS(BGR888_3X8),
                                                 OX_MBUS(RGB888_2X12_BE),
                                                 OX_MBUS(RGB888_2X12_LE),
                                                 OX_MBUS(RGB888_1X7X4_SPWG),
                                                 OX_MBUS(RGB888_1X7X4_JEIDA),
                                                 OX_MBUS(RGB888_1X32_PADHI),
                                                 OX_MBUS(GBR888_1X24),
                                                 OX_MBUS(SBGGR10_ALAW8_1X8),
                                                 OX_MBUS(SGBRG10_ALAW8_1X8),
                                                 OX_MBUS(SGRBG10_ALAW8_1X8),
                                                 OX_MBUS(SRGGB10_ALAW8_1X8),
                                                 OX_MBUS(SBGGR10_DPCM8_1X8),
                                                 OX_MBUS(SGBRG10_DPCM8_1X8),
                                                 OX_MBUS(SGRBG10_DPCM8_1X8),
                                                 OX_MBUS(SRGGB10_DPCM8_1X8),
                                                 OX_MBUS(RGB565_1X16),
                                                 OX_MBUS(RGB888_1X24),
                                                 OX_MBUS(BGR888_1X24),
                                                 OX_MBUS(RGB888_3X8),
                                                 OX_MBUS(ARGB8888_1X32),
                                                 OX_MBUS(Y8_1X8),
                                                 OX_MBUS(Y10_1X10),
                                                 OX_MBUS(Y12_1X12),
                                                 OX_MBUS(UYVY8_2X8),
                                                 OX_MBUS(VYUY8_2X8),
                                                 OX_MBUS(YUYV8_2X8),
                                                 OX_MBUS(YVYU8_2X8),
                                                 OX_MBUS(UYVY8_1X16),
                                                 OX_MBUS(VYUY8_1X16),
                                                 OX_MBUS(YUYV8_1X16),
                                                 OX_MBUS(YVYU8_1X16),
                                                 OX_MBUS(UYVY10_1X20),
                                                 OX_MBUS(YUV8_1X24),
                                                 OX_MBUS(VUY8_1X24),
                                                 OX_MBUS(YUV10_1X30),
                                                 OX_MBUS(AYUV8_1X32),
                                                 OX_MBUS(SBGGR8_1X8),
                                                 OX_MBUS(SGBRG8_1X8),
                                                 OX_MBUS(SGRBG8_1X8),
                                                 OX_MBUS(SRGGB8_1X8),
                                                 OX_MBUS(SBGGR10_1X10),
                                                 OX_MBUS(SGBRG10_1X10),
                                                 OX_MBUS(SGRBG10_1X10),
                                                 OX_MBUS(SRGGB10_1X10),
                                                 OX_MBUS(SBGGR12_1X12),
                                                 OX_MBUS(SGBRG12_1X12),
                                                 OX_MBUS(SGRBG12_1X12),
                                                 OX_MBUS(SRGGB12_1X12),
                                                 OX_MBUS(SBGGR14_1X14),
                                                 OX_MBUS(SGBRG14_1X14),
                                                 OX_MBUS(SGRBG14_1X14),
                                                 OX_MBUS(SRGGB14_1X14),
                                                 OX_MBUS(SBGGR16_1X16),
                                                 OX_MBUS(SGBRG16_1X16),
                                                 OX_MBUS(SGRBG16_1X16),
                                                 OX_MBUS(SRGGB16_1X16),
                                                 OX_MBUS(JPEG_1X8),
                                                 OX_MBUS(METADATA_FIXED)};
  return kNames;
}

// Unlike the bus codes, these names are written out by hand in lower case with dashes.
// "camera-sensor" yields MEDIA_ENT_F_CAM_SENSOR, the function MediaPipeline looks for when it
// searches upstream for a sensor. An entity that names no function keeps
// MEDIA_ENT_F_V4L2_SUBDEV_UNKNOWN, the value "v4l2-subdev-unknown" also gives.
const std::vector<NamedValue>& EntityFunctionNames() {
  static const std::vector<NamedValue> kNames = {
      {"unknown", MEDIA_ENT_F_UNKNOWN},
      {"v4l2-subdev-unknown", MEDIA_ENT_F_V4L2_SUBDEV_UNKNOWN},
      {"io-v4l", MEDIA_ENT_F_IO_V4L},
      {"camera-sensor", MEDIA_ENT_F_CAM_SENSOR},
      {"flash", MEDIA_ENT_F_FLASH},
      {"lens", MEDIA_ENT_F_LENS},
      {"composer", MEDIA_ENT_F_PROC_VIDEO_COMPOSER},
      {"pixel-formatter", MEDIA_ENT_F_PROC_VIDEO_PIXEL_FORMATTER},
      {"pixel-encoding-converter", MEDIA_ENT_F_PROC_VIDEO_PIXEL_ENC_CONV},
      {"lut", MEDIA_ENT_F_PROC_VIDEO_LUT},
      {"scaler", MEDIA_ENT_F_PROC_VIDEO_SCALER},
      {"statistics", MEDIA_ENT_F_PROC_VIDEO_STATISTICS},
      {"isp", MEDIA_ENT_F_PROC_VIDEO_ISP},
      {"video-mux", MEDIA_ENT_F_VID_MUX},
      {"video-interface-bridge", MEDIA_ENT_F_VID_IF_BRIDGE},
      {"video-decoder", MEDIA_ENT_F_ATV_DECODER},
  };
  return kNames;
}

// "any" is V4L2_FIELD_ANY, the zero of enum v4l2_field; "none" is a progressive frame.
const std::vector<NamedValue>& FieldNames() {
  static const std::vector<NamedValue> kNames = {
      {"any", V4L2_FIELD_ANY},
      {"none", V4L2_FIELD_NONE},
      {"top", V4L2_FIELD_TOP},
      {"bottom", V4L2_FIELD_BOTTOM},
      {"interlaced", V4L2_FIELD_INTERLACED},
      {"seq-tb", V4L2_FIELD_SEQ_TB},
      {"seq-bt", V4L2_FIELD_SEQ_BT},
      {"alternate", V4L2_FIELD_ALTERNATE},
      {"interlaced-tb", V4L2_FIELD_INTERLACED_TB},
      {"interlaced-bt", V4L2_FIELD_INTERLACED_BT},
  };
  return kNames;
}

// Each colour table begins with "default", the zero of its enum, so a board file can spell out the
// value a zeroed v4l2_mbus_framefmt already holds.
const std::vector<NamedValue>& ColorspaceNames() {
  static const std::vector<NamedValue> kNames = {
      {"default", V4L2_COLORSPACE_DEFAULT},
      {"smpte170m", V4L2_COLORSPACE_SMPTE170M},
      {"smpte240m", V4L2_COLORSPACE_SMPTE240M},
      {"rec709", V4L2_COLORSPACE_REC709},
      {"470m", V4L2_COLORSPACE_470_SYSTEM_M},
      {"470bg", V4L2_COLORSPACE_470_SYSTEM_BG},
      {"jpeg", V4L2_COLORSPACE_JPEG},
      {"srgb", V4L2_COLORSPACE_SRGB},
      {"oprgb", V4L2_COLORSPACE_OPRGB},
      {"bt2020", V4L2_COLORSPACE_BT2020},
      {"raw", V4L2_COLORSPACE_RAW},
      {"dcip3", V4L2_COLORSPACE_DCI_P3},
  };
  return kNames;
}

// Two entries per source line. A word can appear in several tables ("srgb" is both a colour space
// and a transfer function), so a word has a value only together with the table it is looked up in.
const std::vector<NamedValue>& XferFuncNames() {
  static const std::vector<NamedValue> kNames = {
      {"default", V4L2_XFER_FUNC_DEFAULT},     {"709", V4L2_XFER_FUNC_709},
      {"srgb", V4L2_XFER_FUNC_SRGB},           {"oprgb", V4L2_XFER_FUNC_OPRGB},
      {"smpte240m", V4L2_XFER_FUNC_SMPTE240M}, {"none", V4L2_XFER_FUNC_NONE},
      {"dcip3", V4L2_XFER_FUNC_DCI_P3},        {"smpte2084", V4L2_XFER_FUNC_SMPTE2084},
  };
  return kNames;
}

// "bt2020c" is the constant-luminance BT.2020 encoding, kept apart from plain "bt2020".
const std::vector<NamedValue>& YcbcrEncodingNames() {
  static const std::vector<NamedValue> kNames = {
      {"default", V4L2_YCBCR_ENC_DEFAULT},
      {"601", V4L2_YCBCR_ENC_601},
      {"709", V4L2_YCBCR_ENC_709},
      {"xv601", V4L2_YCBCR_ENC_XV601},
      {"xv709", V4L2_YCBCR_ENC_XV709},
      {"bt2020", V4L2_YCBCR_ENC_BT2020},
      {"bt2020c", V4L2_YCBCR_ENC_BT2020_CONST_LUM},
      {"smpte240m", V4L2_YCBCR_ENC_SMPTE240M},
  };
  return kNames;
}

const std::vector<NamedValue>& QuantizationNames() {
  static const std::vector<NamedValue> kNames = {
      {"default", V4L2_QUANTIZATION_DEFAULT},
      {"full-range", V4L2_QUANTIZATION_FULL_RANGE},
      {"lim-range", V4L2_QUANTIZATION_LIM_RANGE},
  };
  return kNames;
}

// The values are the request numbers themselves, so a name here matches exactly the request a
// client passes to ioctl. These encodings fit in the 32 bits of NamedValue::value.
const std::vector<NamedValue>& IoctlRequestNames() {
  static const std::vector<NamedValue> kNames = {
      {"MEDIA_IOC_DEVICE_INFO", MEDIA_IOC_DEVICE_INFO},
      {"MEDIA_IOC_G_TOPOLOGY", MEDIA_IOC_G_TOPOLOGY},
      {"MEDIA_IOC_SETUP_LINK", MEDIA_IOC_SETUP_LINK},
      {"VIDIOC_SUBDEV_G_FMT", VIDIOC_SUBDEV_G_FMT},
      {"VIDIOC_SUBDEV_S_FMT", VIDIOC_SUBDEV_S_FMT},
      {"VIDIOC_SUBDEV_G_ROUTING", VIDIOC_SUBDEV_G_ROUTING},
      {"VIDIOC_SUBDEV_S_ROUTING", VIDIOC_SUBDEV_S_ROUTING},
      {"VIDIOC_SUBDEV_G_CLIENT_CAP", VIDIOC_SUBDEV_G_CLIENT_CAP},
      {"VIDIOC_SUBDEV_S_CLIENT_CAP", VIDIOC_SUBDEV_S_CLIENT_CAP},
  };
  return kNames;
}

// Compares the std::string against each C string, exactly and case-sensitively: "srgb" finds
// V4L2_COLORSPACE_SRGB in ColorspaceNames, while "SRGB" returns nullopt. A word from the wrong
// table also returns nullopt, and the caller reports it.
std::optional<uint32_t> ValueNamed(const std::vector<NamedValue>& names, const std::string& name) {
  for (const NamedValue& named : names) {
    // Returns on the first match, so when two entries share a name the earlier one wins.
    if (name == named.name) return named.value;
  }
  return std::nullopt;
}

// Joins the names in table order with ", " between them and nothing before the first:
// QuantizationNames gives "default, full-range, lim-range". An empty table gives an empty string.
std::string NameList(const std::vector<NamedValue>& names) {
  std::string list;
  // list.empty() marks the first name, which gets no separator; each later name is preceded by ",
  // ".
  for (const NamedValue& named : names)
    list += (list.empty() ? "" : ", ") + std::string(named.name);
  return list;
}

}  // namespace ox::virt
