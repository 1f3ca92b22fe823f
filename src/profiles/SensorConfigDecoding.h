// Decoding a sensor-configuration image file into a profile document file.
#pragma once

#include <string>

namespace ox::profiles {

// The largest image read; a module's dump is about 1.3 KiB.
inline constexpr size_t kMaxSensorConfigBytes = size_t{4} << 20;

// 0, or -1 after logging why. The JSON file is created (or emptied) even
// when the image cannot be read.
int DecodeSensorConfigFile(const std::string& configPath, const std::string& jsonPath);

}  // namespace ox::profiles
