/*
 * Checks the USB helpers. UsbPortText writes a device's bus and port chain as text, PathHasUsbPort
 * looks for that text as a whole component of a device path, and UsbSpeedFromLibusb maps the USB
 * library's speed numbers.
 */
#include "camera/UsbDeviceMatch.h"

#include <gtest/gtest.h>

namespace {

using ox::camera::PathHasUsbPort;
using ox::camera::UsbPortText;

// Builds a device record with only the bus and the port chain set.
ox::platform::UsbDeviceInfo Device(uint8_t bus, std::vector<uint8_t> ports) {
  ox::platform::UsbDeviceInfo device;
  device.bus = bus;
  device.ports = std::move(ports);
  return device;
}

TEST(UsbDeviceMatchTest, PortTextIsBusThenPortChain) {
  EXPECT_EQ(UsbPortText(Device(2, {1})), "2-1");
  EXPECT_EQ(UsbPortText(Device(2, {1, 3})), "2-1.3");
  EXPECT_EQ(UsbPortText(Device(1, {1, 2, 3, 4, 5, 6, 7})), "1-1.2.3.4.5.6.7");
  // A device with no ports gives empty text.
  EXPECT_EQ(UsbPortText(Device(3, {})), "");  // a root hub
}

struct PathCase {
  std::string path;
  std::string port;
  bool matches;
};

// A prefix of a component does not match, so "2-10" and "12-1" both miss "2-1". A port text deeper
// than the path misses too. An empty path or an empty port never matches.
TEST(UsbDeviceMatchTest, PortMustBeAWholePathComponent) {
  const std::string hub = "/devices/pci0000:00/0000:00:14.0/usb2/";
  const PathCase cases[] = {
      {hub + "2-1/2-1:1.0/video4linux/video0", "2-1", true},
      {hub + "2-1/2-1.3/2-1.3:1.0/video4linux/video0", "2-1.3", true},
      {hub + "2-10/2-10:1.0/video4linux/video0", "2-1", false},
      {"/devices/pci0000:00/usb12/12-1/12-1:1.0/video4linux/video0", "2-1", false},
      {hub + "2-1/2-1.3/2-1.3:1.0/video4linux/video0", "2-1.3.1", false},
      {hub + "2-1", "2-1", true},
      {"", "2-1", false},
      {hub + "2-1/2-1:1.0", "", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PathHasUsbPort(c.path, c.port), c.matches) << c.port << " in " << c.path;
  }
}

TEST(UsbDeviceMatchTest, SpeedIsTheUsbLibrarySpeedShiftedDown) {
  const std::pair<int, OX_USB_DEVICE_SPEED> cases[] = {
      {0, OX_USB_SPEED_UNKNOWN}, {1, OX_USB_SPEED_LOW},      {2, OX_USB_SPEED_FULL},
      {3, OX_USB_SPEED_HIGH},    {4, OX_USB_SPEED_SUPER},    {5, OX_USB_SPEED_SUPER_PLUS},
      {6, OX_USB_SPEED_UNKNOWN}, {-1, OX_USB_SPEED_UNKNOWN},
  };
  // Speeds 0 to 5 map in order, and 6 and -1 both come back unknown.
  for (const auto& [libusb, ox] : cases) {
    EXPECT_EQ(ox::camera::UsbSpeedFromLibusb(libusb), ox) << "libusb speed " << libusb;
  }
}

}  // namespace
