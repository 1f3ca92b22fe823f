// The firmware upgrade of a ZEPS module that no capture pipeline found: a
// camera record built for the module's I2C bus and address (taken from its
// sensor sub-device's name, "zeps 7-0048", or given), the I2C-upgrade
// camera on it, and the family-S upgrade through that camera.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "log/OxLogger.h"

namespace ox::zeps {

struct SubdevBusAndSlave {
  uint8_t bus = 0;
  uint8_t slave = 0;
};

enum class SubdevNameFault { None, NoBusAndSlave, NotConvertible, OutOfRange };

struct SubdevNameParse {
  SubdevNameFault fault = SubdevNameFault::None;
  std::string conversionError;  // NotConvertible: what the conversion said
  SubdevBusAndSlave info;       // None only
};

// The bus and address in a sub-device's name: the first run of decimal
// digits followed by "-" and hexadecimal digits ("zeps 7-0048": bus 7,
// address 0x48), each within 0 to 255.
SubdevNameParse ParseSubdevName(const std::string& name);

// The bus and address in the name the driver gave the sub-device at
// `subdevPath` (its sysfs "name", first line), as ParseSubdevName reads
// it. 0, or -1 (logged) when the path, its name or the numbers are not
// usable.
int ParseSubdevBusAndSlave(const std::string& subdevPath, SubdevBusAndSlave& info);

// The upgrade, its failures before the module is touched logged at `site`
// and answered -1; otherwise the family-S upgrade's result. `slaveId` (0
// to 255) is the module's address when `subdevPath` is empty.
int UpgradeSensorFWByI2C(const OxCallSite& site, uint8_t i2cBus, const std::string& subdevPath,
                         const std::string& firmwarePath, std::function<void(int)> progress,
                         const std::string& bslHookCommand, int slaveId);

}  // namespace ox::zeps
