#include "discovery/mipi/OxMIPIEnumeratorLibcam.h"

#include <sys/wait.h>
#include <cerrno>
#include <cstring>
#include <stdexcept>

#include "discovery/mipi/CanonicalPath.h"
#include "log/OxLogger.h"
#include "platform/Platform.h"
#include "platform/ShellQuote.h"

namespace {

constexpr char kSensorPrefix[] = "zeps ";
constexpr char kDeviceTreeSoc[] = "/base/soc/";

// The probe that makes libcamera's pipeline handler configure the sensor's
// links. Its "&>/dev/null" is bash syntax, so the line is handed to bash
// explicitly: both output streams are discarded and the status is the one of
// "timeout", 124 when the pipeline was still streaming after 0.2 s. Under a
// POSIX sh the pipeline would be sent to the background and every probe
// would report success at once without waiting for libcamera.
std::string ProbeCommand(const std::string& cameraName) {
  const std::string pipeline = "GST_DEBUG=0 timeout 0.2 gst-launch-1.0 libcamerasrc camera-name=" +
                               ox::platform::ShellQuote(cameraName) +
                               " ! fakesink silent=true &>/dev/null";
  return "bash -c " + ox::platform::ShellQuote(pipeline);
}

bool ProbeSucceeded(const ox::platform::CommandResult& result) {
  return result.started && WIFEXITED(result.waitStatus) && WEXITSTATUS(result.waitStatus) == 0;
}

}  // namespace

OxMIPIEnumeratorLibcam::OxMIPIEnumeratorLibcam() {
  mediaInfo.path.clear();
  mediaInfo.family = MEDIA_FAMILY_NONE;
  GetMediaDevice(mediaInfo);
  if (!mediaInfo.path.empty()) OpenMediaDevice();
}

std::vector<std::string> OxMIPIEnumeratorLibcam::GetSensorEntities() {
  std::vector<std::string> names;
  if (!media) return names;
  for (const libCamera::MediaEntity* entity : media->entities) {
    if (entity->name.find("zeps") != std::string::npos) names.push_back(entity->name);
  }
  return names;
}

int OxMIPIEnumeratorLibcam::GetDevicesymLink(std::string path, std::string& target) {
  ox::platform::Platform& system = ox::platform::Current();
  if (system.Stat(path).type == ox::platform::PathType::Missing) return -1;
  if (system.LinkStatus(path).type != ox::platform::PathType::Symlink) return -1;
  const std::optional<std::string> text = system.ReadLink(path);
  if (!text) throw std::runtime_error(std::string("Filesystem error: ") + std::strerror(errno));
  const std::string linked =
      !text->empty() && text->front() == '/' ? *text : path.substr(0, path.rfind('/') + 1) + *text;
  target = CanonicalPath(system, linked);
  return 0;
}

int OxMIPIEnumeratorLibcam::Enumerate(std::vector<cameraInfo>& /*list*/) {
  for (const std::string& name : GetSensorEntities()) {
    const size_t prefix = name.find(kSensorPrefix);
    if (prefix == std::string::npos) {
      OX_DEBUG("Unexpected sensor name format: {}", name);
      continue;
    }
    const std::string client = name.substr(prefix + std::strlen(kSensorPrefix));
    std::string target;
    if (GetDevicesymLink("/sys/bus/i2c/devices/" + client + "/of_node", target) != 0) return -1;
    const size_t soc = target.find(kDeviceTreeSoc);
    if (soc == std::string::npos) {
      OX_DEBUG("Unexpected symlink format: {}", target);
      continue;
    }
    if (!ProbeSucceeded(ox::platform::Current().RunCommand(ProbeCommand(target.substr(soc)))))
      return -1;
  }
  ReleaseMediaDevice();
  return 0;
}
