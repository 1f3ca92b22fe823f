// What a board file says about its I2C buses: each adapter's number and
// name, its speed and faults, and the devices on it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "virtual/modules/ModuleSettings.h"

namespace ox::virt {

struct I2cDeviceDescription {
  uint8_t address = 0;
  std::string driver;     // the client's name, the kernel driver bound to it ("zeps")
  ModuleSettings module;  // the maker's module controller at this address
  int dropOffAfter = -1;  // transfers it answers before it leaves the bus; -1: never
  // The GPIO line wired to the module's loader line (libgpiod's chip name
  // and offset); no chip: none.
  std::string loaderGpioChip;
  unsigned loaderGpioLine = 0;
  std::string ofNode;  // its device-tree node below /sys/firmware/devicetree ("/base/soc/...")
};

struct I2cBusDescription {
  int number = 0;    // /dev/i2c-N
  std::string name;  // the adapter's name, its controller's device ("30a40000.i2c")
  uint32_t hz = 400000;
  int nakTransfers = 0;
  int busyTransfers = 0;
  int timeoutTransfers = 0;
  std::vector<I2cDeviceDescription> devices;
};

}  // namespace ox::virt
