// Finding the USB device behind a video node from the node's sysfs path.
#pragma once

#include <orvanesdk/OxTypes.h>

#include <string>

#include "platform/Platform.h"

namespace ox::camera {

// The device's name in sysfs: bus, "-", then its port chain joined by "."
// (for example "2-1.3"); empty for a root hub, which has no ports.
std::string UsbPortText(const ox::platform::UsbDeviceInfo& device);

// Whether `sysfsPath` runs through the device named `portText`: the name
// must be a whole path component ("/2-1/" or the interface "/2-1:1.0"), so
// that 2-1 does not match a device at 2-10 or 12-1.
bool PathHasUsbPort(const std::string& sysfsPath, const std::string& portText);

// The USB library's speed shifted down by one; unknown for anything else.
OX_USB_DEVICE_SPEED UsbSpeedFromLibusb(int speed);

}  // namespace ox::camera
