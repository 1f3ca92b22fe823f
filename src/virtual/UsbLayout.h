// Lays the board's USB devices out as an xHCI controller does: a USB 2 root
// hub and a USB 3 root hub (one bus each) under the controller's sysfs
// directory, external hubs where a port chain passes through one, and each
// device's directory ("2-1.3") with the attributes the USB core writes.
// Every device also goes on the simulated bus with the same bus, ports and
// speed, so sysfs, udevadm and libusb tell one story.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "virtual/BoardDescription.h"

namespace ox::virt {

class VirtualPlatform;

// What the USB core shows of one device.
struct UsbIdentity {
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t bcdDevice = 0;
  uint8_t deviceClass = 0;
  std::optional<std::string> product;
  std::optional<std::string> manufacturer;
  std::optional<std::string> serial;
};

// Where a device ended up.
struct UsbLocation {
  std::string directory;  // "/sys/devices/.../usb2/2-1"
  std::string name;       // "2-1"
  std::string devpath;    // "1" (the port chain after the bus)
};

class UsbLayout {
 public:
  UsbLayout(VirtualPlatform& board, std::string controller, std::string kernelRelease);

  // Chooses the bus and port chain of every camera that leaves them open
  // (bus 1 for USB 2 speeds, bus 2 for SuperSpeed; the next free root port)
  // and checks that no two devices share a place and no bus mixes USB 2
  // and SuperSpeed devices. Throws std::runtime_error naming the camera.
  static void Place(std::vector<UvcCameraDescription>& cameras);

  // Creates the device's sysfs directory (with the root hub and hubs above
  // it) and attaches it to the simulated bus.
  UsbLocation Add(const UsbPlacement& placement, const UsbIdentity& identity);

  // "usb-<controller>-<devpath>", the bus information uvcvideo reports.
  std::string BusInfo(const UsbLocation& location) const;

 private:
  UsbLocation AddAt(uint8_t bus, const std::vector<uint8_t>& ports, int speed,
                    const UsbIdentity& identity);
  void EnsureRootHub(uint8_t bus, int speed);
  void WriteAttributes(const UsbLocation& location, uint8_t bus, int devnum, int speed,
                       const UsbIdentity& identity);

  VirtualPlatform& board;
  std::string controller;  // "/sys/devices/..." of the host controller
  std::string kernelRelease;
  std::map<std::pair<uint8_t, std::vector<uint8_t>>, UsbLocation> placed;
};

}  // namespace ox::virt
