// Turns the board's I2C buses into what the kernel registers for them: the
// adapter under its controller's platform device (name, the i2c-dev class
// device with its dev numbers), /dev/i2c-N, the i2c-dev and i2c-adapter
// class links, /sys/dev/char, and each client's directory (B-00AA with the
// name of the driver bound to it) linked from /sys/bus/i2c/devices.
#pragma once

#include <string>
#include <vector>

#include "virtual/i2c/I2cBusDescription.h"

namespace ox::virt {

class VirtualPlatform;

// i2c-dev's character-device major; the minor is the bus number.
constexpr unsigned kI2cDevMajor = 89;

// Each module keeps its state in "i2c-<bus>-<address>-module" of the state
// folder. Throws std::runtime_error when a path cannot be created.
void AddI2cBuses(VirtualPlatform& board, const std::vector<I2cBusDescription>& buses,
                 const std::string& stateFolder);

// The sysfs name of the client at `address` on bus `bus`: "3-0048".
std::string I2cClientName(int bus, int address);

}  // namespace ox::virt
