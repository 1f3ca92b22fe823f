// The "i2c-buses" key of a board file: a MIPI board's I2C adapters and the
// modules on them. The keys are described in docs/virtual-board.md.
#pragma once

#include <yaml-cpp/yaml.h>

#include <string>
#include <vector>

#include "virtual/i2c/I2cBusDescription.h"

namespace ox::virt {

// Throws BoardFileError on an unknown key or a bad value, a bus number or
// an address given twice.
std::vector<I2cBusDescription> ReadI2cBuses(const YAML::Node& node, const std::string& where);

}  // namespace ox::virt
