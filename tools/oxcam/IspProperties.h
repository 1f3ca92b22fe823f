// The ISP image properties of the maker's cameras, as oxcam names them.
// Real-valued properties travel through the SDK as integers scaled by a
// factor; oxcam shows and accepts the real value.
#pragma once

#include <orvanesdk/OxMakerTypes.h>

#include <array>
#include <string>
#include <vector>

#include "Items.h"

namespace oxcam {

struct IspPropertyName {
  OX_ISP_IMAGE_PROPERTIES property;
  const char* name;
  int scale;  // public integer = real value x scale; 1 for integer properties
};

inline constexpr std::array<IspPropertyName, 29> kIspProperties{{
    {OX_ISP_BRIGHTNESS, "isp-brightness", 10},
    {OX_ISP_CONTRAST, "isp-contrast", 10},
    {OX_ISP_SATURATION, "isp-saturation", 10},
    {OX_ISP_WHITE_BALANCE_MODE, "isp-white-balance-mode", 1},
    {OX_ISP_WHITE_BALANCE_TEMPERATURE, "isp-white-balance-temperature", 1},
    {OX_ISP_EXPOSURE_MODE, "isp-exposure-mode", 1},
    {OX_ISP_EXPOSURE_TIME, "isp-exposure-time", 1},
    {OX_ISP_EXPOSURE_MIN_TIME, "isp-exposure-min-time", 1},
    {OX_ISP_EXPOSURE_MAX_TIME, "isp-exposure-max-time", 1},
    {OX_ISP_GAIN, "isp-gain", 1},
    {OX_ISP_GAMMA, "isp-gamma", 10},
    {OX_ISP_SHARPNESS, "isp-sharpness", 10},
    {OX_ISP_BACKLIGHT_COMPENSATION, "isp-backlight-compensation", 10},
    {OX_ISP_SPECIAL_EFFECT, "isp-special-effect", 1},
    {OX_ISP_DENOISE, "isp-denoise", 10},
    {OX_ISP_FLIP, "isp-flip", 1},
    {OX_ISP_PAN, "isp-pan", 10},
    {OX_ISP_TILT, "isp-tilt", 10},
    {OX_ISP_DIGITAL_ZOOM, "isp-digital-zoom", 10},
    {OX_ISP_FLICK_MODE, "isp-flick-mode", 1},
    {OX_ISP_JPEG_QUALITY, "isp-jpeg-quality", 1},
    {OX_ISP_TRIGGER_MODE, "isp-trigger-mode", 1},
    {OX_ISP_EHDR_MODE, "isp-ehdr-mode", 1},
    {OX_ISP_EHDR_EXPOSURE_MIN_NUMBER, "isp-ehdr-exposure-min-number", 1},
    {OX_ISP_EHDR_EXPOSURE_MAX_NUMBER, "isp-ehdr-exposure-max-number", 1},
    {OX_ISP_EHDR_RATIO_MIN, "isp-ehdr-ratio-min", 1},
    {OX_ISP_EHDR_RATIO_MAX, "isp-ehdr-ratio-max", 1},
    {OX_ISP_EHDR_ATM_WEIGHT, "isp-ehdr-atm-weight", 25},
    {OX_ISP_EHDR_ATM_MAX, "isp-ehdr-atm-max", 10},
}};

// A value of a mode property (exposure mode, flip ...) and oxcam's name for it.
struct IspMenuItem {
  int value;
  const char* name;
};

const IspPropertyName* FindIspProperty(const std::string& name);
// The named values of a mode property, by value; empty for the others.
std::vector<IspMenuItem> IspMenu(const IspPropertyName& property);
// A value as the VALUE column and get show it: its name where it has one
// ("auto"), otherwise as FormatIspValue.
std::string IspValueText(const IspPropertyName& property, int value);
// The value as a person reads it: "2.2" for a gamma of 22, "33333" for an exposure time.
std::string FormatIspValue(const IspPropertyName& property, int value);
// The value in JSON: a real number for real-valued properties.
Value IspJsonValue(const IspPropertyName& property, int value);
// The public integer of a value a person typed: a number, or the name of a
// value of a mode property in any case; false when it is neither.
bool ParseIspValue(const IspPropertyName& property, const std::string& text, int& value);

}  // namespace oxcam
