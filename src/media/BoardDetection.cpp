// Which board, which kernel generation, which capture media device.
#include <fcntl.h>

#include <orvanesdk/OxMedia.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>
#include <vector>

#include "log/OxLogger.h"
#include "platform/Platform.h"
#include "platform/UniqueFd.h"

namespace {

const char kCompatible[] = "/sys/firmware/devicetree/base/compatible";
const char kOsRelease[] = "/proc/sys/kernel/osrelease";

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// The board's strings, tested in this order: the first hit decides, so a
// property naming both imx8mp and imx8mm reads as imx8mm.
int PlatformOfCompatible(const std::string& compatible) {
  static const std::pair<const char*, PlatformType> kSocs[] = {
      {"imx8mm", PLATFORM_IMX8MM}, {"imx95", PLATFORM_IMX95},   {"imx93", PLATFORM_IMX93},
      {"imx8mp", PLATFORM_IMX8MP}, {"imx8mq", PLATFORM_IMX8MQ},
  };
  for (const auto& [part, platform] : kSocs) {
    if (Contains(compatible, part)) return platform;
  }
  if (Contains(compatible, "raspberrypi")) {
    if (Contains(compatible, "4-model")) return PLATFORM_RPI4;
    if (Contains(compatible, "5-model")) return PLATFORM_RPI5;
  }
  return PLATFORM_OTHER;
}

// The leading number of a release component, as strtol reads it ("15-tegra"
// is 15); nothing when the component does not begin with one.
std::optional<long> LeadingNumber(const std::string& component) {
  errno = 0;
  char* end = nullptr;
  const long value = std::strtol(component.c_str(), &end, 10);
  if (end == component.c_str() || errno == ERANGE) return std::nullopt;
  return value;
}

// The family whose name the model carries, in the order of the table.
std::optional<MediaFamily> FamilyOfModel(const std::string& model) {
  static const std::pair<const char*, MediaFamily> kFamilies[] = {
      {"TI-CSI2RX", MEDIA_FAMILY_TI},
      {"FSL Capture Media Device", MEDIA_FAMILY_NXP},
      {"NVIDIA Tegra Video Input Device", MEDIA_FAMILY_JETSON},
      {"ipu6", MEDIA_FAMILY_IPU6},
      {"rp1-cfe", MEDIA_FAMILY_RPI},
      {"unicam", MEDIA_FAMILY_RPI},
  };
  for (const auto& [part, family] : kFamilies) {
    if (Contains(model, part)) return family;
  }
  return std::nullopt;
}

// The /dev/mediaN nodes that open for reading and writing, in byte order.
std::vector<std::string> OpenableMediaNodes() {
  ox::platform::Platform& system = ox::platform::Current();
  std::vector<std::string> paths;
  const auto entries = system.ListDirectory("/dev/");
  if (!entries) return paths;
  static const std::regex kMediaNode("^media[0-9]+$");
  for (const std::string& name : *entries) {
    if (!std::regex_match(name, kMediaNode)) continue;
    const std::string path = "/dev/" + name;
    const ox::platform::UniqueFd probe(system.Open(path, O_RDWR));
    if (probe.isValid()) paths.push_back(path);
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

}  // namespace

int GetPlatform() {
  // The property is a list of NUL-separated strings; every one of them is
  // searched (a newline inside is no end either).
  const auto compatible = ox::platform::Current().ReadFile(kCompatible);
  if (!compatible || compatible->empty()) return PLATFORM_OTHER;
  return PlatformOfCompatible(*compatible);
}

std::string GetKernelVersion() {
  const auto release = ox::platform::Current().ReadFile(kOsRelease);
  if (!release) {
    if (errno == ENOENT || errno == EACCES || errno == ENOTDIR || errno == EPERM) {
      OX_ERROR("Failed to open kernel version file");
    } else {
      OX_ERROR("Failed to read kernel version");
    }
    return "";
  }
  if (release->empty()) {
    OX_ERROR("Failed to read kernel version");
    return "";
  }
  return release->substr(0, release->find('\n'));
}

bool IsKernel66OrLater() {
  const std::string release = GetKernelVersion();
  const size_t firstDot = release.find('.');
  if (firstDot == std::string::npos) return false;  // empty, or no minor number
  const size_t secondDot = release.find('.', firstDot + 1);
  const auto major = LeadingNumber(release.substr(0, firstDot));
  const auto minor = LeadingNumber(release.substr(firstDot + 1, secondDot - firstDot - 1));
  if (!major || !minor) {
    OX_WARN("Kernel release {} does not begin with its version numbers", release);
    return false;
  }
  return *major > 6 || (*major == 6 && *minor > 5);
}

int OxGetMediaDevice(media_info& info) {
  for (const std::string& path : OpenableMediaNodes()) {
    libCamera::MediaDevice probe(path);
    const int populated = probe.populate();
    if (populated != 0) {
      if (populated == -EBUSY) {
        OX_DEBUG("MediaDevice already open: {}", path);
      } else {
        OX_DEBUG("error to open media device at {} : {}", path, std::strerror(-populated));
      }
      probe.release();
      continue;
    }
    if (const auto family = FamilyOfModel(probe.model)) {
      info.path = path;
      info.family = *family;
      probe.release();
      return 0;
    }
    OX_DEBUG("Media device model name not match: {}", probe.model);
    probe.release();
  }
  return -1;
}
