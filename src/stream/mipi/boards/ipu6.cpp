// Intel IPU6: the camera HAL's source ("icamerasrc") captures the sensor it
// knows by its position in the HAL's sensor file, which maps the sensors
// it drives to their video nodes.
#include <pugixml.hpp>

#include <algorithm>
#include <cctype>
#include <regex>
#include <string>

#include "log/OxLogger.h"
#include "platform/Platform.h"
#include "stream/mipi/CaptureChain.h"
#include "stream/mipi/MIPICameraStreamer.h"

namespace {

// The sensor map is read from this fixed path only.
constexpr const char* kSensorMapFile = "/etc/camera/ipu_adl/sensors/zeps.xml";

std::string LowerCase(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

// Built once: later calls return 0 without reading the file. Each Sensor element's index is its
// position in document order, counted even when it is skipped. A key is the sensor's base name
// plus the digit before the first dash of a video node name containing "zeps". For example, sensor
// "ZEPS-AR0234-2" with a node named "zeps x 3-y" maps "zeps-ar0234-3" to that sensor's index.
int MIPICameraStreamer::CreateIPUCameraMapFromXML() {
  if (!ipuCameraMap.empty()) return 0;
  const auto text = ox::platform::Current().ReadFile(kSensorMapFile);
  pugi::xml_document document;
  if (!text || !document.load_buffer(text->data(), text->size())) {
    OX_ERROR("Failed to load zeps.xml");
    return -1;
  }
  // Finds the first "zeps-" name and drops a trailing "-digits" part, so "zeps-ar0234-2" gives
  // "zeps-ar0234".
  static const std::regex kSensorBase(R"((zeps-[a-zA-Z0-9]+)(?:-\d+)?)");
  int position = 0;
  for (const pugi::xml_node sensor : document.child("CameraSettings").children("Sensor")) {
    // Taken before any skip, so the indices of later sensors stay unchanged.
    const int index = position++;
    const std::string name = LowerCase(sensor.attribute("name").as_string());
    std::smatch match;
    if (!std::regex_search(name, match, kSensorBase)) continue;
    const std::string base = match[1];
    for (const pugi::xml_node config : sensor.children("MediaCtlConfig")) {
      for (const pugi::xml_node videoNode : config.children("videonode")) {
        const std::string nodeName = videoNode.attribute("name").as_string();
        const size_t dash = nodeName.find('-');
        if (nodeName.find("zeps") == std::string::npos || dash == std::string::npos || dash == 0)
          continue;
        // The digit before the first dash is the sensor's I2C bus.
        const char bus = nodeName[dash - 1];
        if (!std::isdigit(static_cast<unsigned char>(bus))) {
          OX_WARN("No I2C bus digit in video node {} of sensor {}", nodeName, name);
          continue;
        }
        // The map assigns by key, so a later sensor with the same key replaces an earlier one.
        ipuCameraMap[base + "-" + bus] = index;
      }
    }
  }
  if (ipuCameraMap.empty()) {
    OX_ERROR("No sensors found in XML");
    return -1;
  }
  return 0;
}

int MIPICameraStreamer::GetDeviceNameFromIPUCameraMap(const std::string& deviceName, int i2cIndex) {
  if (ipuCameraMap.empty() && CreateIPUCameraMapFromXML() != 0) return -1;
  std::string name = deviceName;
  // Only a name with exactly two dashes loses its last part. Example: "ZEPS-AR0234-2" with bus 4
  // becomes the key "zeps-ar0234-4"; a name with one dash is used whole.
  if (std::count(name.begin(), name.end(), '-') == 2) name.erase(name.rfind('-'));
  const auto found = ipuCameraMap.find(LowerCase(name) + "-" + std::to_string(i2cIndex));
  if (found == ipuCameraMap.end()) {
    OX_ERROR("No matching sensor found in XML for devName: {} and i2cIdx: {}", deviceName,
             i2cIndex);
    return -1;
  }
  return found->second;
}

int MIPICameraStreamer::IntelSetFormat(OxFormat format) {
  ox::gst::ElementPtr source = ox::stream::mipi::Make("icamerasrc", "mipi-icamerasrc");
  if (source) {
    // The source is told the index even when the sensor map has none.
    const int deviceName = GetDeviceNameFromIPUCameraMap(info.deviceName, info.i2cBus);
    g_object_set(source.get(), "device-name", deviceName, nullptr);
  }
  return BuildCaptureChain(std::move(source), format);
}
