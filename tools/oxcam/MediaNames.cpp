// Names of the kernel's media bus codes and entity functions, as their
// MEDIA_BUS_FMT_* and MEDIA_ENT_F_* constants spell them without the prefix.
#include <cstdint>
#include <cstdio>
#include <string>
#include <unordered_map>

#include "MediaNames.h"

namespace oxcam {
namespace {

// Lookup table from bus code to the name printed for it. Entry order does not matter for lookup. A
// code that is not a key here is printed in hex by BusCodeName.
const std::unordered_map<uint32_t, const char*> kBusCodes{
    {0x1, "FIXED"},
    {0x1016, "RGB444_1X12"},
    {0x1001, "RGB444_2X8_PADHI_BE"},
    {0x1002, "RGB444_2X8_PADHI_LE"},
    {0x1003, "RGB555_2X8_PADHI_BE"},
    {0x1004, "RGB555_2X8_PADHI_LE"},
    {0x1017, "RGB565_1X16"},
    {0x1005, "BGR565_2X8_BE"},
    {0x1006, "BGR565_2X8_LE"},
    {0x1007, "RGB565_2X8_BE"},
    {0x1008, "RGB565_2X8_LE"},
    {0x1009, "RGB666_1X18"},
    {0x100e, "RBG888_1X24"},
    {0x1015, "RGB666_1X24_CPADHI"},
    {0x1010, "RGB666_1X7X3_SPWG"},
    {0x1013, "BGR888_1X24"},
    {0x101b, "BGR888_3X8"},
    {0x1014, "GBR888_1X24"},
    {0x100a, "RGB888_1X24"},
    {0x100b, "RGB888_2X12_BE"},
    {0x100c, "RGB888_2X12_LE"},
    {0x101c, "RGB888_3X8"},
    {0x101d, "RGB888_3X8_DELTA"},
    {0x1011, "RGB888_1X7X4_SPWG"},
    {0x1012, "RGB888_1X7X4_JEIDA"},
    {0x101e, "RGB666_1X30_CPADLO"},
    {0x101f, "RGB888_1X30_CPADLO"},
    {0x100d, "ARGB8888_1X32"},
    {0x100f, "RGB888_1X32_PADHI"},
    {0x1018, "RGB101010_1X30"},
    {0x1020, "RGB666_1X36_CPADLO"},
    {0x1021, "RGB888_1X36_CPADLO"},
    {0x1019, "RGB121212_1X36"},
    {0x101a, "RGB161616_1X48"},
    {0x2001, "Y8_1X8"},
    {0x2015, "UV8_1X8"},
    {0x2002, "UYVY8_1_5X8"},
    {0x2003, "VYUY8_1_5X8"},
    {0x2004, "YUYV8_1_5X8"},
    {0x2005, "YVYU8_1_5X8"},
    {0x2006, "UYVY8_2X8"},
    {0x2007, "VYUY8_2X8"},
    {0x2008, "YUYV8_2X8"},
    {0x2009, "YVYU8_2X8"},
    {0x200a, "Y10_1X10"},
    {0x202c, "Y10_2X8_PADHI_LE"},
    {0x2018, "UYVY10_2X10"},
    {0x2019, "VYUY10_2X10"},
    {0x200b, "YUYV10_2X10"},
    {0x200c, "YVYU10_2X10"},
    {0x2013, "Y12_1X12"},
    {0x201c, "UYVY12_2X12"},
    {0x201d, "VYUY12_2X12"},
    {0x201e, "YUYV12_2X12"},
    {0x201f, "YVYU12_2X12"},
    {0x202d, "Y14_1X14"},
    {0x200f, "UYVY8_1X16"},
    {0x2010, "VYUY8_1X16"},
    {0x2011, "YUYV8_1X16"},
    {0x2012, "YVYU8_1X16"},
    {0x2014, "YDYUYDYV8_1X16"},
    {0x201a, "UYVY10_1X20"},
    {0x201b, "VYUY10_1X20"},
    {0x200d, "YUYV10_1X20"},
    {0x200e, "YVYU10_1X20"},
    {0x2024, "VUY8_1X24"},
    {0x2025, "YUV8_1X24"},
    {0x2026, "UYYVYY8_0_5X24"},
    {0x2020, "UYVY12_1X24"},
    {0x2021, "VYUY12_1X24"},
    {0x2022, "YUYV12_1X24"},
    {0x2023, "YVYU12_1X24"},
    {0x2016, "YUV10_1X30"},
    {0x2027, "UYYVYY10_0_5X30"},
    {0x2017, "AYUV8_1X32"},
    {0x2028, "UYYVYY12_0_5X36"},
    {0x2029, "YUV12_1X36"},
    {0x202a, "YUV16_1X48"},
    {0x202b, "UYYVYY16_0_5X48"},
    {0x3001, "SBGGR8_1X8"},
    {0x3013, "SGBRG8_1X8"},
    {0x3002, "SGRBG8_1X8"},
    {0x3014, "SRGGB8_1X8"},
    {0x3015, "SBGGR10_ALAW8_1X8"},
    {0x3016, "SGBRG10_ALAW8_1X8"},
    {0x3017, "SGRBG10_ALAW8_1X8"},
    {0x3018, "SRGGB10_ALAW8_1X8"},
    {0x300b, "SBGGR10_DPCM8_1X8"},
    {0x300c, "SGBRG10_DPCM8_1X8"},
    {0x3009, "SGRBG10_DPCM8_1X8"},
    {0x300d, "SRGGB10_DPCM8_1X8"},
    {0x3003, "SBGGR10_2X8_PADHI_BE"},
    {0x3004, "SBGGR10_2X8_PADHI_LE"},
    {0x3005, "SBGGR10_2X8_PADLO_BE"},
    {0x3006, "SBGGR10_2X8_PADLO_LE"},
    {0x3007, "SBGGR10_1X10"},
    {0x300e, "SGBRG10_1X10"},
    {0x300a, "SGRBG10_1X10"},
    {0x300f, "SRGGB10_1X10"},
    {0x3008, "SBGGR12_1X12"},
    {0x3010, "SGBRG12_1X12"},
    {0x3011, "SGRBG12_1X12"},
    {0x3012, "SRGGB12_1X12"},
    {0x3019, "SBGGR14_1X14"},
    {0x301a, "SGBRG14_1X14"},
    {0x301b, "SGRBG14_1X14"},
    {0x301c, "SRGGB14_1X14"},
    {0x301d, "SBGGR16_1X16"},
    {0x301e, "SGBRG16_1X16"},
    {0x301f, "SGRBG16_1X16"},
    {0x3020, "SRGGB16_1X16"},
    {0x4001, "JPEG_1X8"},
    {0x5001, "S5C_UYVY_JPEG_1X8"},
    {0x6001, "AHSV8888_1X32"},
    {0x7001, "METADATA_FIXED"},
};

// Where two names share a value, the first one is kept.
const std::unordered_map<uint32_t, const char*> kFunctions{
    {0x20000, "V4L2_SUBDEV_UNKNOWN"},
    {0x1, "DTV_DEMOD"},
    {0x2, "TS_DEMUX"},
    {0x3, "DTV_CA"},
    {0x4, "DTV_NET_DECAP"},
    {0x10001, "IO_V4L"},
    {0x1001, "IO_DTV"},
    {0x1002, "IO_VBI"},
    {0x1003, "IO_SWRADIO"},
    {0x20001, "CAM_SENSOR"},
    {0x20002, "FLASH"},
    {0x20003, "LENS"},
    {0x20005, "TUNER"},
    {0x2001, "IF_VID_DECODER"},
    {0x2002, "IF_AUD_DECODER"},
    {0x3001, "AUDIO_CAPTURE"},
    {0x3002, "AUDIO_PLAYBACK"},
    {0x3003, "AUDIO_MIXER"},
    {0x4001, "PROC_VIDEO_COMPOSER"},
    {0x4002, "PROC_VIDEO_PIXEL_FORMATTER"},
    {0x4003, "PROC_VIDEO_PIXEL_ENC_CONV"},
    {0x4004, "PROC_VIDEO_LUT"},
    {0x4005, "PROC_VIDEO_SCALER"},
    {0x4006, "PROC_VIDEO_STATISTICS"},
    {0x4007, "PROC_VIDEO_ENCODER"},
    {0x4008, "PROC_VIDEO_DECODER"},
    {0x4009, "PROC_VIDEO_ISP"},
    {0x5001, "VID_MUX"},
    {0x5002, "VID_IF_BRIDGE"},
    {0x20004, "ATV_DECODER"},
    {0x6001, "DV_DECODER"},
    {0x6002, "DV_ENCODER"},
};

// Pads to at least four hex digits without truncating, so 0x1 gives "0x0001" and 0x20001 gives
// "0x20001". The largest value, "0xffffffff" plus its terminator, needs 11 bytes and fits the
// 16-byte buffer.
std::string Hex(uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%04x", value);
  return text;
}

}  // namespace

// Makes one hash lookup and copies the table's name into the returned string. An unlisted code
// such as 0x9999 comes back as "0x9999".
std::string BusCodeName(uint32_t code) {
  const auto found = kBusCodes.find(code);
  return found == kBusCodes.end() ? Hex(code) : found->second;
}

// Works like BusCodeName over kFunctions, so an unlisted value such as 0x7 gives "0x0007".
std::string EntityFunctionName(uint32_t function) {
  const auto found = kFunctions.find(function);
  return found == kFunctions.end() ? Hex(function) : found->second;
}

// The array is indexed directly by the field value, so its order must follow the numbering. Its 10
// names cover 0 to 9. Since the bound comes from the array's size, a name appended at the end
// widens the range. A value such as 10 is printed in decimal as "10", not in hex as the bus codes
// are.
std::string FieldName(uint32_t field) {
  static const char* const kFields[] = {"any",           "none",         "top",    "bottom",
                                        "interlaced",    "seq-tb",       "seq-bt", "alternate",
                                        "interlaced-tb", "interlaced-bt"};
  return field < sizeof kFields / sizeof kFields[0] ? kFields[field] : std::to_string(field);
}

// Positional like FieldName: the 13 names cover 0 to 12, and inserting a name in the middle would
// shift every later one. A value such as 13 gives "13".
std::string ColorspaceName(uint32_t colorspace) {
  static const char* const kColorspaces[] = {"default", "smpte170m", "smpte240m", "rec709", "bt878",
                                             "470m",    "470bg",     "jpeg",      "srgb",   "oprgb",
                                             "bt2020",  "raw",       "dcip3"};
  return colorspace < sizeof kColorspaces / sizeof kColorspaces[0] ? kColorspaces[colorspace]
                                                                   : std::to_string(colorspace);
}

}  // namespace oxcam
