#include "Names.h"

namespace oxcam {

const char* ImageFormatName(int32_t format) {
  switch (format) {
    case OX_IMAGE_FORMAT_YUY2: return "YUY2";
    case OX_IMAGE_FORMAT_UYVY: return "UYVY";
    case OX_IMAGE_FORMAT_NV12: return "NV12";
    case OX_IMAGE_FORMAT_MJPG: return "MJPG";
    case OX_IMAGE_FORMAT_BGRA: return "BGRA";
    case OX_IMAGE_FORMAT_BGRX: return "BGRX";
    case OX_IMAGE_FORMAT_BGR: return "BGR";
    case OX_IMAGE_FORMAT_RGB16: return "RGB16";
    case OX_IMAGE_FORMAT_RGB: return "RGB";
    default: return "NONE";
  }
}

const char* InterfaceName(OX_CAMERA_INTERFACE_TYPE type) {
  return type == OX_CAMERA_INTERFACE_MIPI ? "MIPI" : "USB";
}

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

const char* UsbSpeedName(OX_USB_DEVICE_SPEED speed) {
  switch (speed) {
    case OX_USB_SPEED_LOW: return "low speed (1.5 Mbit/s)";
    case OX_USB_SPEED_FULL: return "full speed (12 Mbit/s)";
    case OX_USB_SPEED_HIGH: return "high speed (480 Mbit/s)";
    case OX_USB_SPEED_SUPER: return "SuperSpeed (5 Gbit/s)";
    case OX_USB_SPEED_SUPER_PLUS: return "SuperSpeed+ (10 Gbit/s)";
    default: return "unknown";
  }
}

}  // namespace oxcam
