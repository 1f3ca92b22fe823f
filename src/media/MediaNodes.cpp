/*
 * Lists the /dev/mediaN nodes, maps a media device's model string to a capture family, and logs
 * why a graph failed to populate. The pattern accepts "media0" or "media12" but not "media" or
 * "media0p". FamilyOfModel matches substrings, so a model containing "unicam" anywhere counts as
 * that family.
 */
#include "media/MediaNodes.h"

#include <cerrno>
#include <cstring>
#include <regex>
#include <utility>

#include "platform/Platform.h"

namespace ox::media {

std::optional<std::vector<std::string>> MediaNodePaths() {
  const auto entries = platform::Current().ListDirectory("/dev/");
  if (!entries) return std::nullopt;
  std::vector<std::string> paths;
  // Static, so the pattern is compiled once per process.
  static const std::regex kMediaNode("^media[0-9]+$");
  for (const std::string& name : *entries) {
    if (std::regex_match(name, kMediaNode)) paths.push_back("/dev/" + name);
  }
  return paths;
}

std::optional<MediaFamily> FamilyOfModel(const std::string& model) {
  // In this order: the first name the model carries decides.
  static const std::pair<const char*, MediaFamily> kFamilies[] = {
      {"TI-CSI2RX", MEDIA_FAMILY_TI},
      {"FSL Capture Media Device", MEDIA_FAMILY_NXP},
      {"NVIDIA Tegra Video Input Device", MEDIA_FAMILY_JETSON},
      {"ipu6", MEDIA_FAMILY_IPU6},
      {"rp1-cfe", MEDIA_FAMILY_RPI},
      {"unicam", MEDIA_FAMILY_RPI},
  };
  for (const auto& [part, family] : kFamilies) {
    // Plain substring search: case and position both matter as written.
    if (model.find(part) != std::string::npos) return family;
  }
  return std::nullopt;
}

void ReportPopulateFailure(OxCallSite site, const std::string& path, int error) {
  // -EBUSY is what MediaDevice::open() returns when the device already holds its node.
  if (error == -EBUSY) {
    OX_LOG_AT(site, spdlog::level::debug, "MediaDevice already open: {}", path);
  } else {
    OX_LOG_AT(site, spdlog::level::debug, "error to open media device at {} : {}", path,
              std::strerror(-error));
  }
}

}  // namespace ox::media
