/*
 * Walks /dev on each call and passes every character device to a callback by name and device
 * numbers. A symbolic link directly in /dev is followed and reported under its target's name.
 */
#include "media/DeviceNodes.h"

#include <cerrno>
#include <cstring>
#include <iostream>

#include "platform/Platform.h"

namespace ox::media {
namespace {

const std::string kDev = "/dev";

// The name under /dev that a link in /dev leads to: its target, relative to
// /dev, or an absolute target inside /dev.
std::string LinkTargetName(const std::string& target) {
  const std::string prefix = kDev + "/";
  // "/dev/video0" becomes "video0"; a relative target such as "v4l/video0" is kept as written.
  if (target.compare(0, prefix.size(), prefix) == 0) return target.substr(prefix.size());
  return target;
}

}  // namespace

bool ScanDeviceNodes(
    const std::function<bool(const std::string& name, unsigned major, unsigned minor)>& found) {
  platform::Platform& system = platform::Current();
  const auto entries = system.ListDirectory(kDev);
  if (!entries) {
    std::cerr << "Failed to open directory: " << std::strerror(errno) << "\n";
    return false;
  }
  for (const std::string& entry : *entries) {
    std::string name = entry;
    // LinkStatus looks at the entry itself, so links are told apart from devices before Stat
    // follows the name.
    const platform::PathStatus itself = system.LinkStatus(kDev + "/" + name);
    if (itself.type == platform::PathType::Symlink) {
      const auto target = system.ReadLink(kDev + "/" + name);
      if (!target || target->size() > 4095) continue;
      name = LinkTargetName(*target);
    } else if (itself.type != platform::PathType::CharDevice) {
      continue;
    }
    const platform::PathStatus device = system.Stat(kDev + "/" + name);
    // This drops a link whose target is not a character device, as well as a name that no longer
    // resolves.
    if (device.type != platform::PathType::CharDevice) continue;
    if (found(name, device.major, device.minor)) return true;
  }
  return true;
}

}  // namespace ox::media
