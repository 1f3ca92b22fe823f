/*
 * Maps the member names of a profile document to the SDK's ISP and UVC property enums, and
 * pixel-format codes back to the names a profile uses. Each name table is a function-local static,
 * built once on first use. A lookup matches the whole name exactly and case-sensitively. A name
 * missing from a table gives the matching kNo...Property value instead of failing.
 */
#include "profiles/ProfileNames.h"

#include <unordered_map>

// The profile's "Zoom" maps to the digital-zoom property here. Names such as WhiteBalanceMode,
// TriggerMode and the eHDR settings appear only in this table.
OX_ISP_IMAGE_PROPERTIES ProfileNameToISPProperty(std::string name) {
  static const std::unordered_map<std::string, OX_ISP_IMAGE_PROPERTIES> kNames = {
      {"Brightness", OX_ISP_BRIGHTNESS},
      {"Contrast", OX_ISP_CONTRAST},
      {"Saturation", OX_ISP_SATURATION},
      {"Sharpness", OX_ISP_SHARPNESS},
      {"Gamma", OX_ISP_GAMMA},
      {"WhiteBalanceMode", OX_ISP_WHITE_BALANCE_MODE},
      {"WhiteBalanceTemperature", OX_ISP_WHITE_BALANCE_TEMPERATURE},
      {"BacklightCompensation", OX_ISP_BACKLIGHT_COMPENSATION},
      {"ExposureGain", OX_ISP_GAIN},
      {"Pan", OX_ISP_PAN},
      {"Tilt", OX_ISP_TILT},
      {"Zoom", OX_ISP_DIGITAL_ZOOM},
      {"ExposureMode", OX_ISP_EXPOSURE_MODE},
      {"ExposureTime", OX_ISP_EXPOSURE_TIME},
      {"ExposureMinTime", OX_ISP_EXPOSURE_MIN_TIME},
      {"ExposureMaxTime", OX_ISP_EXPOSURE_MAX_TIME},
      {"SpecialEffectMode", OX_ISP_SPECIAL_EFFECT},
      {"Denoise", OX_ISP_DENOISE},
      {"FlipMode", OX_ISP_FLIP},
      {"FlickMode", OX_ISP_FLICK_MODE},
      {"JpegQual", OX_ISP_JPEG_QUALITY},
      {"TriggerMode", OX_ISP_TRIGGER_MODE},
      {"eHDRMode", OX_ISP_EHDR_MODE},
      {"eHDRExposureMinNumber", OX_ISP_EHDR_EXPOSURE_MIN_NUMBER},
      {"eHDRExposureMaxNumber", OX_ISP_EHDR_EXPOSURE_MAX_NUMBER},
      {"eHDRRatioMin", OX_ISP_EHDR_RATIO_MIN},
      {"eHDRRatioMax", OX_ISP_EHDR_RATIO_MAX},
      {"eHDRAtmWeight", OX_ISP_EHDR_ATM_WEIGHT},
      {"eHDRAtmMax", OX_ISP_EHDR_ATM_MAX},
  };
  const auto found = kNames.find(name);
  return found == kNames.end() ? kNoISPProperty : found->second;
}

// A smaller set, with "Hue" only here. "WhiteBalanceTemperature" and "ExposureTime" map to the UVC
// white-balance and exposure properties, and a name like "Denoise" gives kNoUVCProperty.
OX_UVC_IMAGE_PROPERTIES ProfileNameToUVCProperty(std::string name) {
  static const std::unordered_map<std::string, OX_UVC_IMAGE_PROPERTIES> kNames = {
      {"Brightness", OX_UVC_BRIGHTNESS},
      {"Contrast", OX_UVC_CONTRAST},
      {"Hue", OX_UVC_HUE},
      {"Saturation", OX_UVC_SATURATION},
      {"Sharpness", OX_UVC_SHARPNESS},
      {"Gamma", OX_UVC_GAMMA},
      {"WhiteBalanceTemperature", OX_UVC_WHITE_BALANCE},
      {"BacklightCompensation", OX_UVC_BACKLIGHT_COMPENSATION},
      {"ExposureGain", OX_UVC_GAIN},
      {"Pan", OX_UVC_PAN},
      {"Tilt", OX_UVC_TILT},
      {"Zoom", OX_UVC_ZOOM},
      {"ExposureTime", OX_UVC_EXPOSURE},
  };
  const auto found = kNames.find(name);
  return found == kNames.end() ? kNoUVCProperty : found->second;
}

// Every branch returns a string literal, so the result is never null and is never freed by the
// caller.
const char* ProfilePixelFormatName(int32_t format) {
  switch (format) {
    case OX_IMAGE_FORMAT_YUY2: return "YUY2";
    case OX_IMAGE_FORMAT_NV12: return "NV12";
    case OX_IMAGE_FORMAT_MJPG: return "MJPG";
    case OX_IMAGE_FORMAT_BGRA: return "BGRA";
    case OX_IMAGE_FORMAT_BGRX: return "BGRx";
    case OX_IMAGE_FORMAT_BGR: return "BGR";
    case OX_IMAGE_FORMAT_RGB16: return "RGB16";
    case OX_IMAGE_FORMAT_RGB: return "RGB";
    default: return "UYVY";
  }
}
