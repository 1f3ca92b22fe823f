// Turns the board's media devices into nodes: /dev/mediaN with its graph,
// /dev/v4l-subdevN and /dev/videoN for the entities that have them, and
// their sysfs entries (name, dev, the video4linux class, /sys/dev/char).
#pragma once

#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "virtual/media/MediaControllerNode.h"
#include "virtual/media/MediaGraphDescription.h"

namespace ox::virt {

class VirtualPlatform;

// Character-device numbers of the nodes: video nodes take the V4L2 major
// with their own number as minor, as the UVC cameras do; sub-devices
// follow at kSubdevMinorBase.
constexpr unsigned kSubdevMinorBase = 128;
constexpr unsigned kMediaMajor = 237;

// Numbers the graph's objects as the media core does (one counter for
// entities, pads, links and interfaces, the object type in the top byte);
// an entity's own `id` is kept. `nodes[i]` is the node number of entity i.
MediaTopology NumberGraph(const MediaDeviceDescription& device, const std::vector<int>& nodes);

// Throws std::runtime_error naming the media device and entity when a node
// number is taken twice. `videoNodesTaken`: /dev/videoN numbers the UVC
// cameras hold.
void AddMediaDevices(VirtualPlatform& board, const std::vector<MediaDeviceDescription>& devices,
                     const std::set<int>& videoNodesTaken, uint32_t kernelVersion,
                     const std::string& stateFolder);

}  // namespace ox::virt
