/*
 * Translates the SDK's image format, interface, product and USB speed values into the names oxcam
 * prints, and parses the format names users type. Image formats and USB speeds each sit in a small
 * table searched linearly, keeping each value's printed code, SDK name, GStreamer name or speed
 * together. Values missing from a table fall back to "NONE", "", "unknown" or no value.
 */
#include "Names.h"

#include "Text.h"

namespace oxcam {

namespace {

struct ImageFormatNames {
  OX_IMAGE_FORMAT format;
  const char* fourcc;   // the V4L2 code, as oxcam prints it
  const char* sdkName;  // the SDK's name, accepted too
  const char* gstName;  // "video/x-raw" format; "" for compressed formats
};

// Parsing compares both the code and the SDK name in uppercase, so those two columns must stay
// uppercase. gstName, as in "BGRx", is never parsed.
constexpr std::array<ImageFormatNames, 9> kImageFormats{{
    {OX_IMAGE_FORMAT_YUY2, "YUYV", "YUY2", "YUY2"},
    {OX_IMAGE_FORMAT_UYVY, "UYVY", "UYVY", "UYVY"},
    {OX_IMAGE_FORMAT_NV12, "NV12", "NV12", "NV12"},
    {OX_IMAGE_FORMAT_MJPG, "MJPG", "MJPG", ""},
    {OX_IMAGE_FORMAT_BGRA, "AR24", "BGRA", "BGRA"},
    {OX_IMAGE_FORMAT_BGRX, "XR24", "BGRX", "BGRx"},
    {OX_IMAGE_FORMAT_BGR, "BGR3", "BGR", "BGR"},
    {OX_IMAGE_FORMAT_RGB16, "RGBP", "RGB16", "RGB16"},
    {OX_IMAGE_FORMAT_RGB, "RGB3", "RGB", "RGB"},
}};

const ImageFormatNames* FindFormat(int32_t format) {
  for (const auto& entry : kImageFormats) {
    if (entry.format == format) return &entry;
  }
  return nullptr;
}

}  // namespace

const char* ImageFormatName(int32_t format) {
  const ImageFormatNames* entry = FindFormat(format);
  return entry ? entry->fourcc : "NONE";
}

const char* GstFormatName(int32_t format) {
  const ImageFormatNames* entry = FindFormat(format);
  return entry ? entry->gstName : "";
}

// Uppercasing lets "yuyv" and "yuy2" both select YUY2. The first matching entry wins, and format
// is left untouched when false is returned.
bool ParseImageFormat(const std::string& text, OX_IMAGE_FORMAT& format) {
  const std::string name = Uppercase(text);
  for (const auto& entry : kImageFormats) {
    if (name == entry.fourcc || name == entry.sdkName) {
      format = entry.format;
      return true;
    }
  }
  return false;
}

// SDK names equal to their code are skipped. The SDK-names part is therefore "YUY2, BGRA, BGRX,
// BGR, RGB16, RGB".
std::string ImageFormatChoices() {
  std::string codes, sdkNames;
  for (const auto& entry : kImageFormats) {
    codes += std::string(codes.empty() ? "" : ", ") + entry.fourcc;
    if (std::string(entry.sdkName) != entry.fourcc) {
      sdkNames += std::string(sdkNames.empty() ? "" : ", ") + entry.sdkName;
    }
  }
  return codes + "; or the SDK's names " + sdkNames + "; in any case";
}

// Every value other than MIPI is named USB.
const char* InterfaceName(OX_CAMERA_INTERFACE_TYPE type) {
  return type == OX_CAMERA_INTERFACE_MIPI ? "MIPI" : "USB";
}

// MIPI with S gives "ZEPS" and USB with M gives "QBM". Generic and unknown products ignore the
// interface.
std::string ProductName(OX_CAMERA_INTERFACE_TYPE interface, OX_CAMERA_PRODUCT_TYPE product) {
  const std::string prefix = interface == OX_CAMERA_INTERFACE_MIPI ? "ZEP" : "QB";
  switch (product) {
    case OX_CAMERA_PRODUCT_GENERIC: return "generic";
    case OX_CAMERA_PRODUCT_S: return prefix + "S";
    case OX_CAMERA_PRODUCT_I: return prefix + "I";
    case OX_CAMERA_PRODUCT_M: return prefix + "M";
    default: return "unknown";
  }
}

namespace {

struct UsbSpeed {
  OX_USB_DEVICE_SPEED speed;
  const char* name;
  double mbps;
};

constexpr std::array<UsbSpeed, 5> kUsbSpeeds{{
    {OX_USB_SPEED_LOW, "low speed (1.5 Mbit/s)", 1.5},
    {OX_USB_SPEED_FULL, "full speed (12 Mbit/s)", 12},
    {OX_USB_SPEED_HIGH, "high speed (480 Mbit/s)", 480},
    {OX_USB_SPEED_SUPER, "SuperSpeed (5 Gbit/s)", 5000},
    {OX_USB_SPEED_SUPER_PLUS, "SuperSpeed+ (10 Gbit/s)", 10000},
}};

const UsbSpeed* FindSpeed(OX_USB_DEVICE_SPEED speed) {
  for (const auto& entry : kUsbSpeeds) {
    if (entry.speed == speed) return &entry;
  }
  return nullptr;
}

}  // namespace

const char* UsbSpeedName(OX_USB_DEVICE_SPEED speed) {
  const UsbSpeed* entry = FindSpeed(speed);
  return entry ? entry->name : "unknown";
}

// Returns nullopt for a speed not in the table, rather than a made-up rate.
std::optional<double> UsbSpeedMbps(OX_USB_DEVICE_SPEED speed) {
  const UsbSpeed* entry = FindSpeed(speed);
  return entry ? std::optional<double>(entry->mbps) : std::nullopt;
}

}  // namespace oxcam
