// Which board, which kernel generation, which capture media device.
#include <fcntl.h>

#include <orvanesdk/OxMedia.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

#include "log/OxLogger.h"
#include "media/MediaNodes.h"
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

// The /dev/mediaN nodes that open for reading and writing, in byte order.
std::vector<std::string> OpenableMediaNodes() {
  std::vector<std::string> paths = ox::media::MediaNodePaths().value_or(std::vector<std::string>{});
  paths.erase(std::remove_if(paths.begin(), paths.end(),
                             [](const std::string& path) {
                               const ox::platform::UniqueFd probe(
                                   ox::platform::Current().Open(path, O_RDWR));
                               return !probe.isValid();
                             }),
              paths.end());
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
      ox::media::ReportPopulateFailure(OX_CALL_SITE, path, populated);
      probe.release();
      continue;
    }
    if (const auto family = ox::media::FamilyOfModel(probe.model)) {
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
