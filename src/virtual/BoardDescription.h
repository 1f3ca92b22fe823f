// A board file, read: what the builder turns into paths and devices.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "virtual/UvcControls.h"
#include "virtual/UvcFormats.h"
#include "virtual/i2c/I2cBusDescription.h"
#include "virtual/media/MediaGraphDescription.h"
#include "virtual/modules/ModuleSettings.h"

namespace ox::virt {

struct UsbPlacement {
  uint8_t bus = 0;             // 0: the first bus of the device's speed class
  std::vector<uint8_t> ports;  // empty: the next free port of the root hub
  int speed = 3;               // libusb_speed (3: high speed)
};

struct UvcCameraDescription {
  int line = 0;      // where the board file names it
  std::string card;  // the USB product string, which uvcvideo uses as card name
  uint16_t vendorId = 0;
  uint16_t productId = 0;
  uint16_t bcdDevice = 0;
  std::optional<std::string> manufacturer;
  std::optional<std::string> serial;
  std::optional<std::string> interfaceName;  // the control interface's string
  UsbPlacement usb;
  std::vector<int>
      nodes;  // capture node numbers, one per streaming interface (empty: one, next free)
  bool metadata = true;  // uvcvideo adds a metadata node after each capture node
  std::vector<StreamFormat> formats;
  std::vector<ControlDefinition> controls;
  std::optional<ModuleSettings> module;  // a maker's QBS or QBM module behind the bridge
};

struct RawPath {
  enum class EntryType { Directory, File, Link, CharDevice };
  int line = 0;
  EntryType type = EntryType::Directory;
  std::string path;
  std::string text;  // file content or link target
  bool writable = false;
  unsigned major = 0;
  unsigned minor = 0;
};

struct FaultDescription {
  struct PathFault {
    std::string path;
    int error = 0;
  };
  struct Ioctls {
    std::string device;
    int count = 0;
    int error = 0;
    unsigned long request = 0;  // 0: any request
  };
  std::vector<PathFault> unlistable;
  std::vector<PathFault> unopenable;
  std::vector<std::string> vanished;
  std::vector<Ioctls> failingIoctls;
};

struct BoardDescription {
  std::vector<std::string>
      compatible;  // device-tree compatible strings; none on boards without one
  std::string kernelRelease = "6.6.23";
  std::string mediaFamily = "none";  // capture hardware of the MIPI side
  std::string usbController =
      "/devices/pci0000:00/0000:00:14.0";  // sysfs path of the xHCI controller
  std::vector<UvcCameraDescription> cameras;
  std::vector<MediaDeviceDescription> mediaDevices;
  std::vector<I2cBusDescription> i2cBuses;
  std::vector<RawPath> paths;
  std::vector<std::string> removals;
  FaultDescription faults;
};

}  // namespace ox::virt
