// The "module" key of a board file's UVC camera: the camera is a maker's
// QBS or QBM module (bridge extension unit, module controller, ISP, IMU).
// The keys are described in docs/virtual-board.md.
#pragma once

#include <yaml-cpp/yaml.h>

#include <string>

#include "virtual/modules/ModuleSettings.h"

namespace ox::virt {

// Throws BoardFileError on an unknown key or a bad value.
ModuleSettings ReadModuleSettings(const YAML::Node& node, const std::string& where);

}  // namespace ox::virt
