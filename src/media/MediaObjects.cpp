// Entities, pads and links of the media graph, and the free helpers.
#include <fcntl.h>

#include <orvanesdk/OxMedia.h>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "media/DeviceNodeIndex.h"
#include "media/DeviceNodes.h"
#include "platform/Platform.h"
#include "platform/UniqueFd.h"

namespace libCamera {

MediaObject::~MediaObject() = default;
MediaPad::~MediaPad() = default;
MediaLink::~MediaLink() = default;
MediaEntity::~MediaEntity() = default;

MediaEntity::MediaEntity(MediaDevice* dev, const media_v2_entity* entity,
                         const media_v2_interface* iface)
    : MediaObject(dev, entity->id), name(entity->name), function(entity->function) {
  // Without an interface the entity keeps its default type and gets no device numbers or node
  // name.
  if (!iface) return;
  switch (iface->intf_type) {
    case MEDIA_INTF_T_V4L_VIDEO: type = Type::V4L2VideoDevice; break;
    case MEDIA_INTF_T_V4L_SUBDEV: type = Type::V4L2Subdevice; break;
    // Any other interface type marks the entity Invalid and skips the node lookup.
    default: type = Type::Invalid; return;
  }
  major = iface->devnode.major;
  minor = iface->devnode.minor;
  // During populate this is a lookup in the device's index; at other times it scans /dev.
  deviceNode = getDeviceNodeName(major, minor);
}

MediaPad* MediaEntity::getPadByIndex(unsigned index) const {
  for (MediaPad* pad : pads) {
    if (pad->index == index) return pad;
  }
  return nullptr;
}

MediaPad* MediaEntity::getPadById(unsigned padId) const {
  for (MediaPad* pad : pads) {
    if (pad->id == padId) return pad;
  }
  return nullptr;
}

int MediaEntity::setDeviceNode(const std::string& path) {
  const std::string prefix = "/dev/";
  std::string node = path;
  // "/dev/video0" becomes "video0", "video0" is kept, and "/tmp/x" is rejected.
  if (node.compare(0, prefix.size(), prefix) == 0) {
    node = node.substr(prefix.size());
  } else if (!node.empty() && node.front() == '/') {
    return -EINVAL;  // every user of the name opens it under /dev
  }
  if (node.empty()) return -EINVAL;
  // The node must open for reading and writing before its name is kept; the probe closes again at
  // once.
  const ox::platform::UniqueFd probe(ox::platform::Current().Open(prefix + node, O_RDWR));
  if (!probe.isValid()) return -errno;
  deviceNode = node;
  return 0;
}

std::string MediaEntity::getDeviceNodeName(unsigned nodeMajor, unsigned nodeMinor) {
  if (dev && dev->nodeIndex) return dev->nodeIndex->Find(nodeMajor, nodeMinor);
  try {
    std::string result;
    // Stops at the first node with matching numbers. The result stays "" when none matches or when
    // /dev cannot be listed.
    ox::media::ScanDeviceNodes([&](const std::string& node, unsigned major, unsigned minor) {
      if (major != nodeMajor || minor != nodeMinor) return false;
      result = node;
      return true;
    });
    return result;
  } catch (const std::exception& error) {
    std::cerr << "Exception while processing: " << error.what() << "\n";
    return "";
  }
}

void MediaEntity::addPad(MediaPad* pad) {
  pads.push_back(pad);
}

void MediaEntity::addAncillaryEntity(MediaEntity* entity) {
  ancillaryEntities.push_back(entity);
}

void MediaPad::addLink(MediaLink* link) {
  links.push_back(link);
}

int MediaLink::setEnabled(bool enable) {
  // Only the enabled bit changes: with MEDIA_LNK_FL_ENABLED as 0x1, flags 0x3 disabled become 0x2.
  const uint32_t newFlags = (flags & ~MEDIA_LNK_FL_ENABLED) | (enable ? MEDIA_LNK_FL_ENABLED : 0);
  const int result = dev->setupLink(this, newFlags);
  // The local flags follow the kernel only after it accepts the change.
  if (result == 0) flags = newFlags;
  return result;
}

std::size_t pair_hash::operator()(const std::pair<unsigned, unsigned>& numbers) const {
  // Shifting the second hash before the XOR keeps (a, b) and (b, a) from always hashing alike.
  return std::hash<unsigned>{}(numbers.first) ^ (std::hash<unsigned>{}(numbers.second) << 1);
}

int get_char_device(const char* path, unsigned* major, unsigned* minor) {
  // errno is cleared first, so a Missing result with no errno set reports ENOENT.
  errno = 0;
  const ox::platform::PathStatus status = ox::platform::Current().Stat(path);
  if (status.type == ox::platform::PathType::Missing) {
    std::cerr << path << ": " << std::strerror(errno ? errno : ENOENT) << "\n";
    return -1;
  }
  if (status.type != ox::platform::PathType::CharDevice) {
    std::fprintf(stderr, "%s: not a char device\n", path);
    return -1;
  }
  *major = status.major;
  *minor = status.minor;
  return 0;
}

std::string mediaEntityTypeToString(MediaEntity::Type type) {
  switch (type) {
    case MediaEntity::Type::Invalid: return "Invalid";
    case MediaEntity::Type::MediaEntity: return "MediaEntity";
    case MediaEntity::Type::V4L2Subdevice: return "V4L2Subdevice";
    case MediaEntity::Type::V4L2VideoDevice: return "V4L2VideoDevice";
  }
  // Reached only for a value outside the four listed enumerators.
  return "Unknown";
}

}  // namespace libCamera
