// One video4linux class device as the V4L2 core registers it: its sysfs
// directory under the parent device (name, dev, uevent and the driver's
// own attributes), the class and /sys/dev/char links, and the /dev node
// with the simulated device behind it.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace ox::virt {

class CharDevice;
class VirtualPlatform;

// All V4L2 nodes (video, metadata, sub-device) share one major number.
constexpr unsigned kVideo4LinuxMajor = 81;

// `node` is the name under /dev ("video2", "v4l-subdev0"); `attributes`
// come after `name` (uvcvideo's "index"). Throws std::runtime_error when a
// path cannot be created.
void AddVideo4LinuxNode(VirtualPlatform& board, const std::string& parentDirectory,
                        const std::string& node, unsigned minor, const std::string& name,
                        const std::vector<std::pair<std::string, std::string>>& attributes,
                        std::shared_ptr<CharDevice> device);

}  // namespace ox::virt
