/*
 * Ties a USB device from the platform's device list to a video node. UsbPortText builds the
 * device's sysfs name, PathHasUsbPort looks for that name as a whole component of the node's path,
 * and UsbSpeedFromLibusb maps the USB library's speed code.
 */
#include "camera/UsbDeviceMatch.h"

#include <libusb.h>

namespace ox::camera {

std::string UsbPortText(const ox::platform::UsbDeviceInfo& device) {
  if (device.ports.empty()) return "";
  std::string text = std::to_string(device.bus) + "-" + std::to_string(device.ports.front());
  for (size_t i = 1; i < device.ports.size(); ++i) text += "." + std::to_string(device.ports[i]);
  return text;
}

bool PathHasUsbPort(const std::string& sysfsPath, const std::string& portText) {
  if (portText.empty()) return false;
  // Every occurrence is tried, stepping one character on each time, so an early partial hit cannot
  // hide a true one later. For "2-1" in "/2-10/2-1:1.0", the first hit fails on the following '0'
  // and the second passes.
  for (auto at = sysfsPath.find(portText); at != std::string::npos;
       at = sysfsPath.find(portText, at + 1)) {
    const size_t end = at + portText.size();
    const bool startsComponent = at > 0 && sysfsPath[at - 1] == '/';
    const bool endsName = end == sysfsPath.size() || sysfsPath[end] == '/' || sysfsPath[end] == ':';
    if (startsComponent && endsName) return true;
  }
  return false;
}

OX_USB_DEVICE_SPEED UsbSpeedFromLibusb(int speed) {
  switch (speed) {
    case LIBUSB_SPEED_LOW: return OX_USB_SPEED_LOW;
    case LIBUSB_SPEED_FULL: return OX_USB_SPEED_FULL;
    case LIBUSB_SPEED_HIGH: return OX_USB_SPEED_HIGH;
    case LIBUSB_SPEED_SUPER: return OX_USB_SPEED_SUPER;
    case LIBUSB_SPEED_SUPER_PLUS: return OX_USB_SPEED_SUPER_PLUS;
    // Anything outside the five listed speeds, the library's own unknown value included, maps to
    // unknown.
    default: return OX_USB_SPEED_UNKNOWN;
  }
}

}  // namespace ox::camera
