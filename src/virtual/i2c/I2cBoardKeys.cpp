/*
 * Turns an "i2c-buses" list into bus descriptions. ReadI2cBuses reads each entry with ReadBus, and
 * ReadBus reads each device with ReadDevice. Duplicates are checked at each level: bus numbers
 * across the list, and addresses within a bus. YamlFields consumes known keys with Take and Finish
 * ends each map. Every error is a BoardFileError naming a path such as
 * i2c-buses[1].devices[0].address.
 */
#include "virtual/i2c/I2cBoardKeys.h"

#include <cstdio>
#include <set>

#include "virtual/YamlFields.h"
#include "virtual/modules/Imu.h"
#include "virtual/modules/ModuleBoardKeys.h"

namespace ox::virt {
namespace {

// Indexed("i2c-buses", 2) gives "i2c-buses[2]".
std::string Indexed(const std::string& where, size_t index) {
  return where + "[" + std::to_string(index) + "]";
}

std::string Hex(int address) {
  char text[8];
  // Hex(0x6a) gives "0x6a".
  std::snprintf(text, sizeof text, "0x%02x", address);
  return text;
}

int Count(YamlFields& fields, const char* key) {
  if (!fields.Has(key)) return 0;
  // An absent key gives 0, which the builder treats as no fault armed; a given count must lie
  // between 1 and 1000000.
  return static_cast<int>(Integer(fields.Take(key), fields.Path(key), 1, 1000000));
}

// Module keys that describe a USB bridge, which a module on a MIPI bus
// does not have; its bus speed is the adapter's.
void RefuseBridgeKeys(const YAML::Node& module, const std::string& where) {
  // A module that is not a map is left for ReadModuleSettings to report.
  if (!module.IsMap()) return;
  for (const char* key : {"bridge-firmware", "bus-speed"}) {
    if (module[key]) {
      throw BoardFileError(module[key], where + "." + key,
                           "a module on an I2C bus has no USB bridge (the bus sets the speed)");
    }
  }
  const YAML::Node faults = module["faults"];
  if (!faults || !faults.IsMap()) return;
  for (const char* key : {"failing-set-cur", "failing-get-cur", "short-replies", "nak-transfers"}) {
    if (faults[key]) {
      throw BoardFileError(faults[key], where + ".faults." + key,
                           "a module on an I2C bus has no USB bridge (the bus arms NAKs)");
    }
  }
}

I2cDeviceDescription ReadDevice(const YAML::Node& node, const std::string& where) {
  YamlFields fields(node, where);
  I2cDeviceDescription device;
  device.address =
      static_cast<uint8_t>(Integer(fields.Take("address", true), fields.Path("address"), 3, 0x77));
  device.driver = Text(fields.Take("driver", true), fields.Path("driver"));
  // The driver name is written into the client's sysfs name file, so spaces, slashes and newlines
  // are refused.
  if (device.driver.empty() || device.driver.find_first_of(" /\n") != std::string::npos) {
    throw BoardFileError(node, fields.Path("driver"),
                         "expected a driver name without spaces or slashes");
  }
  const YAML::Node module = fields.Take("module", true);
  // The bridge keys are checked before ReadModuleSettings reads the module.
  RefuseBridgeKeys(module, fields.Path("module"));
  device.module = ReadModuleSettings(module, fields.Path("module"));
  // 0 is allowed: the target then leaves at its first transfer.
  if (fields.Has("drop-off-after")) {
    device.dropOffAfter = static_cast<int>(
        Integer(fields.Take("drop-off-after"), fields.Path("drop-off-after"), 0, 1000000));
  }
  if (fields.Has("loader-gpio")) {
    YamlFields gpio(fields.Take("loader-gpio"), fields.Path("loader-gpio"));
    device.loaderGpioChip = Text(gpio.Take("chip", true), gpio.Path("chip"));
    if (device.loaderGpioChip.empty() ||
        device.loaderGpioChip.find_first_of(" /\n") != std::string::npos) {
      throw BoardFileError(node, gpio.Path("chip"), "expected a chip name such as gpiochip0");
    }
    device.loaderGpioLine =
        static_cast<unsigned>(Integer(gpio.Take("line", true), gpio.Path("line"), 0, 1023));
    gpio.Finish();
  }
  if (fields.Has("of-node")) {
    device.ofNode = Text(fields.Take("of-node"), fields.Path("of-node"));
    // Accepts a path like /base/soc/i2c@1/camera@36. A "/." anywhere (so also "/..") and a
    // trailing slash are refused; the prefix test guarantees back() has a character.
    if (device.ofNode.rfind("/base/", 0) != 0 || device.ofNode.find("/.") != std::string::npos ||
        device.ofNode.back() == '/') {
      throw BoardFileError(node, fields.Path("of-node"),
                           "expected a device-tree path starting with /base/");
    }
  }
  fields.Finish();
  return device;
}

I2cBusDescription ReadBus(const YAML::Node& node, const std::string& where) {
  YamlFields fields(node, where);
  I2cBusDescription bus;
  bus.number = static_cast<int>(Integer(fields.Take("bus", true), fields.Path("bus"), 0, 255));
  bus.name = fields.Has("name") ? Text(fields.Take("name"), fields.Path("name"))
                                : "i2c-virtual." + std::to_string(bus.number);
  if (bus.name.empty() || bus.name.find_first_of("/\n") != std::string::npos)
    throw BoardFileError(node, fields.Path("name"), "expected a device name without slashes");
  if (fields.Has("speed")) {
    // Speeds from 1 kHz to 3.4 MHz.
    bus.hz =
        static_cast<uint32_t>(Integer(fields.Take("speed"), fields.Path("speed"), 1000, 3400000));
  }
  if (fields.Has("faults")) {
    YamlFields faults(fields.Take("faults"), fields.Path("faults"));
    bus.nakTransfers = Count(faults, "nak-transfers");
    bus.busyTransfers = Count(faults, "busy-transfers");
    bus.timeoutTransfers = Count(faults, "timeout-transfers");
    faults.Finish();
  }
  if (fields.Has("devices")) {
    const std::string devicesWhere = fields.Path("devices");
    const std::vector<YAML::Node> devices = Sequence(fields.Take("devices"), devicesWhere);
    std::set<int> addresses;
    for (size_t i = 0; i < devices.size(); ++i) {
      bus.devices.push_back(ReadDevice(devices[i], Indexed(devicesWhere, i)));
      std::vector<int> taken = {bus.devices.back().address};
      // A QBM module also occupies the IMU's address, so another device there clashes.
      if (bus.devices.back().module.kind == ModuleKind::QBM) taken.push_back(Imu::kAddress);
      for (int address : taken) {
        // insert returns false for an address already seen on this bus.
        if (!addresses.insert(address).second) {
          throw BoardFileError(devices[i], Indexed(devicesWhere, i),
                               "address " + Hex(address) + " is taken twice");
        }
      }
    }
  }
  fields.Finish();
  return bus;
}

}  // namespace

std::vector<I2cBusDescription> ReadI2cBuses(const YAML::Node& node, const std::string& where) {
  std::vector<I2cBusDescription> buses;
  std::set<int> numbers;
  const std::vector<YAML::Node> entries = Sequence(node, where);
  for (size_t i = 0; i < entries.size(); ++i) {
    buses.push_back(ReadBus(entries[i], Indexed(where, i)));
    // Checked after ReadBus, so a malformed entry reports its own error first.
    if (!numbers.insert(buses.back().number).second) {
      throw BoardFileError(entries[i], Indexed(where, i) + ".bus",
                           "bus " + std::to_string(buses.back().number) + " is given twice");
    }
  }
  return buses;
}

}  // namespace ox::virt
