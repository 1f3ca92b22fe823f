// The camera object of the camera whose video node is `devicePath`, from a
// fresh discovery; an empty handle when there is none.
#pragma once

#include <orvanesdk/OxApi.h>

#include <memory>
#include <string>
#include <vector>

inline std::shared_ptr<OxCamera> CameraAt(const std::string& devicePath) {
  std::vector<std::string> names;
  const int count = OxDiscoverCameraDevices(names);
  for (int index = 0; index < count; ++index) {
    auto camera = OxInitialCameraDevice(index);
    std::string path;
    if (camera && OxGetDevicePath(camera, path) == 0 && path == devicePath) return camera;
  }
  return nullptr;
}
