#include "virtual/media/MediaVideoNode.h"

#include <linux/videodev2.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace ox::virt {

int MediaVideoNode::Ioctl(unsigned long request, void* argument) {
  if (request != VIDIOC_QUERYCAP) return -ENOTTY;
  auto& capability = *static_cast<v4l2_capability*>(argument);
  std::memset(&capability, 0, sizeof capability);
  const auto text = [](auto& field, const std::string& value) {
    std::snprintf(reinterpret_cast<char*>(field), sizeof field, "%s", value.c_str());
  };
  text(capability.driver, identity.driver);
  text(capability.card, identity.card);
  text(capability.bus_info, identity.busInfo);
  capability.version = identity.version;
  capability.device_caps = V4L2_CAP_VIDEO_CAPTURE_MPLANE | V4L2_CAP_STREAMING | V4L2_CAP_IO_MC;
  capability.capabilities = capability.device_caps | V4L2_CAP_DEVICE_CAPS;
  return 0;
}

}  // namespace ox::virt
