/*
 * Reads the sensor configuration through the board's file calls and picks the index-th Sensor
 * under CameraSettings. It takes the name of the VIDEO_GENERIC videonode in that sensor's first
 * MediaCtlConfig and matches it against each video4linux device's sysfs name to give a /dev path.
 * Each failure returns an empty device with a reason that names the step.
 */
#include "virtual/gst/IpuSensorConfig.h"

#include <pugixml.hpp>

#include <optional>

namespace ox::virt {
namespace {

constexpr const char* kVideoNodes = "/sys/class/video4linux";

// The /dev node of the video4linux device whose name is `name`.
std::optional<std::string> VideoNodeNamed(platform::Platform& board, const std::string& name) {
  const auto entries = board.ListDirectory(kVideoNodes);
  if (!entries) return std::nullopt;
  for (const std::string& entry : *entries) {
    const auto text = board.ReadFile(std::string(kVideoNodes) + "/" + entry + "/name");
    // A sysfs name file ends with a newline, so the match appends one; an entry video3 whose name
    // file reads the entity name and a newline gives /dev/video3.
    if (text && *text == name + "\n") return "/dev/" + entry;
  }
  return std::nullopt;
}

IpuCaptureNode NoNode(const std::string& reason) {
  return {"", reason};
}

}  // namespace

IpuCaptureNode FindIpuCaptureNode(platform::Platform& board, int index) {
  const auto text = board.ReadFile(kIpuSensorConfig);
  if (!text) return NoNode(std::string("cannot read ") + kIpuSensorConfig);
  pugi::xml_document document;
  if (!document.load_buffer(text->data(), text->size()))
    return NoNode(std::string(kIpuSensorConfig) + " is not XML");
  const pugi::xml_node settings = document.child("CameraSettings");
  pugi::xml_node sensor;
  int position = 0;
  for (pugi::xml_node candidate : settings.children("Sensor")) {
    // Counts Sensor children only; a negative index never matches and ends with no sensor.
    if (position++ == index) {
      sensor = candidate;
      break;
    }
  }
  if (!sensor) return NoNode("no sensor " + std::to_string(index) + " in " + kIpuSensorConfig);
  const pugi::xml_node capture =
      sensor.child("MediaCtlConfig")
          .find_child_by_attribute("videonode", "videoNodeType", "VIDEO_GENERIC");
  const std::string sensorName = sensor.attribute("name").value();
  if (!capture) return NoNode("sensor " + sensorName + " names no capture node");
  const std::string entity = capture.attribute("name").value();
  const auto device = VideoNodeNamed(board, entity);
  if (!device) return NoNode("no video node named '" + entity + "' for sensor " + sensorName);
  return {*device, ""};
}

}  // namespace ox::virt
