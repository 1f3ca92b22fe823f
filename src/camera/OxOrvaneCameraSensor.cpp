// What the maker's cameras know about their sensor: eHDR support, the
// current size and format, and the exposure limits of OxExposure.yaml.
#include <yaml-cpp/yaml.h>

#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>

#include "camera/OxOrvaneCamera.h"
#include "common/ByteOrder.h"
#include "configuration/OxReadConfig.h"
#include "log/OxLogger.h"

namespace {

// USB product ids of the cameras whose sensor has eHDR.
const std::array<const char*, 11>& EHDRProductIds() {
  static const std::array<const char*, 11> ids = {"576e", "3b55", "553b", "d36e", "3bd1", "d13b",
                                                  "0f6e", "3b0d", "0d3b", "0821", "0822"};
  return ids;
}

// The first key of `keys` that occurs in `name`, or "".
std::string FirstKeyIn(const std::vector<std::string>& keys, const std::string& name) {
  const auto found = std::find_if(keys.begin(), keys.end(), [&](const std::string& key) {
    return name.find(key) != std::string::npos;
  });
  return found == keys.end() ? std::string() : *found;
}

// The exposure file is optional: without it the limits keep the table's
// defaults. Its absence is told once per process, under `site`, the
// lookup.
void NoteMissingExposureFile(OxCallSite site, const std::vector<std::string>& candidates) {
  static std::atomic<bool> told{false};
  if (told.exchange(true)) return;
  OX_LOG_AT(site, ::spdlog::level::debug,
            "No exposure file at {}: the exposure limits keep their table defaults",
            fmt::join(candidates, ", "));
}

// Byte 1 of the format register (its low byte) names the pixel format.
std::string FormatName(uint8_t code) {
  switch (code) {
    case 0x50: return "UYVY";
    case 0x01: return "MJPG";
    default: return "Unknown";
  }
}

}  // namespace

bool OxOrvaneCamera::IsEHDRSupported() const {
  if (Info().interfaceType == OX_CAMERA_INTERFACE_USB) {
    const std::string id = GetProductID();
    const auto& ids = EHDRProductIds();
    return std::any_of(ids.begin(), ids.end(), [&](const char* known) { return id == known; });
  }
  const std::string& name = Info().deviceName;
  return name.find("0821") != std::string::npos || name.find("0822") != std::string::npos;
}

int OxOrvaneCamera::GetCurrentSensorFormat(int& width, int& height, std::string& format) {
  const uint8_t device = GetSensorFormatDeviceAddr();
  std::array<uint8_t, 2> widthBytes{};
  std::array<uint8_t, 2> heightBytes{};
  std::array<uint8_t, 2> formatBytes{};
  if (GenericI2CRead(device, 2, GetWidthRegisterAddr(), 2, widthBytes.data()) != 0 ||
      GenericI2CRead(device, 2, GetHeightRegisterAddr(), 2, heightBytes.data()) != 0 ||
      GenericI2CRead(device, 2, GetFormatRegisterAddr(), 2, formatBytes.data()) != 0) {
    return -1;
  }
  width = ox::LoadBig16(widthBytes.data());
  height = ox::LoadBig16(heightBytes.data());
  format = FormatName(formatBytes[1]);
  return 0;
}

std::vector<std::string> OxOrvaneCamera::GetYamlRootName(const YAML::Node& node) {
  std::vector<std::string> keys;
  if (!node.IsMap()) return keys;
  for (const auto& entry : node) keys.push_back(entry.first.as<std::string>());
  return keys;
}

int OxOrvaneCamera::GetISPExposureRange(std::string name, int& maxTime, int& minTime) {
  const std::vector<std::string> candidates = OxReadConfig::GetConfigPath("OxExposure");
  const std::string path = OxReadConfig::FindConfigFile(candidates);
  if (path.empty()) {
    NoteMissingExposureFile(OX_CALL_SITE, candidates);
    return -1;
  }
  // A file that does not parse, or holds a bound that is not an integer,
  // yields no range: the table defaults stay.
  try {
    const YAML::Node root = YAML::LoadFile(path);
    const YAML::Node product = root[FirstKeyIn(GetYamlRootName(root), name)];
    if (!product) return -1;
    const YAML::Node sensors = product["sensors"];
    if (!sensors) return -1;
    const YAML::Node sensor = sensors[FirstKeyIn(GetYamlRootName(sensors), name)];
    if (!sensor) return -1;

    int width = 0;
    int height = 0;
    std::string format;
    if (GetCurrentSensorFormat(width, height, format) != 0) {
      OX_ERROR("GetCurrentSensorFormat failed");
      return -1;
    }
    const YAML::Node formats = sensor["formats"];
    if (!formats || !formats.IsMap() || !formats[format]) return -1;
    const YAML::Node ranges = formats[format]["ranges"];
    if (!ranges || !ranges.IsSequence()) return -1;
    for (const auto& item : ranges) {
      if (!item["width"] || !item["height"]) continue;
      if (item["width"].as<int>() != width || item["height"].as<int>() != height) continue;
      const int min = item["min"].as<int>();
      const int max = item["max"].as<int>();
      minTime = min;
      maxTime = max;
      return 0;
    }
  } catch (const std::exception&) {
    return -1;
  }
  return -1;
}
