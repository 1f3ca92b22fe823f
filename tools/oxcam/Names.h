// Human names of the SDK's enumerations, as oxcam prints and accepts them.
#pragma once

#include <orvanesdk/OxTypes.h>

#include <array>
#include <optional>
#include <string>

namespace oxcam {

struct UvcPropertyName {
  OX_UVC_IMAGE_PROPERTIES property;
  const char* name;
  bool hasAutoMode;
};

inline constexpr std::array<UvcPropertyName, 17> kUvcProperties{{
    {OX_UVC_BRIGHTNESS, "brightness", false},
    {OX_UVC_CONTRAST, "contrast", false},
    {OX_UVC_HUE, "hue", false},
    {OX_UVC_SATURATION, "saturation", false},
    {OX_UVC_SHARPNESS, "sharpness", false},
    {OX_UVC_GAMMA, "gamma", false},
    {OX_UVC_COLOR_ENABLE, "color-enable", false},
    {OX_UVC_WHITE_BALANCE, "white-balance", true},
    {OX_UVC_BACKLIGHT_COMPENSATION, "backlight-compensation", false},
    {OX_UVC_GAIN, "gain", false},
    {OX_UVC_PAN, "pan", false},
    {OX_UVC_TILT, "tilt", false},
    {OX_UVC_ROLL, "roll", false},
    {OX_UVC_ZOOM, "zoom", false},
    {OX_UVC_EXPOSURE, "exposure", true},
    {OX_UVC_IRIS, "iris", false},
    {OX_UVC_FOCUS, "focus", false},
}};

// The V4L2 code of a format ("YUYV"), as oxcam prints it.
const char* ImageFormatName(int32_t format);
// The "video/x-raw" format name of GStreamer; "" for MJPG and unknown values.
const char* GstFormatName(int32_t format);
// A format given by its V4L2 code ("YUYV") or the SDK's name ("YUY2"), in
// any case.
bool ParseImageFormat(const std::string& text, OX_IMAGE_FORMAT& format);
// The names ParseImageFormat accepts, for messages.
std::string ImageFormatChoices();
const char* InterfaceName(OX_CAMERA_INTERFACE_TYPE type);
std::string ProductName(OX_CAMERA_INTERFACE_TYPE interface, OX_CAMERA_PRODUCT_TYPE product);
const char* UsbSpeedName(OX_USB_DEVICE_SPEED speed);
// The signalling rate in Mbit/s; none when the speed is unknown.
std::optional<double> UsbSpeedMbps(OX_USB_DEVICE_SPEED speed);

}  // namespace oxcam
