// The UVC controls uvcvideo maps to V4L2, under the names board files use,
// with the values of a typical webcam.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "virtual/UvcControls.h"

namespace ox::virt {

struct StandardControl {
  std::string key;     // board-file name, such as "exposure-auto"
  bool webcamDefault;  // part of a camera that lists no controls
  ControlDefinition definition;
  std::map<int32_t, std::string> menuNames;  // every index of a menu control
  std::string masterKey;                     // the automatic mode that governs it, if any
};

const std::vector<StandardControl>& StandardControls();
const StandardControl* FindStandardControl(const std::string& key);

}  // namespace ox::virt
