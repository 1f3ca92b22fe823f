// Route mode: the capture paths that the active routes of the CSI-2
// receivers (i.MX95) or the enabled links of the receivers (Raspberry Pi)
// make, worked out on the media graph.
#include <fcntl.h>

#include <regex>

#include "discovery/mipi/MediaNodeReads.h"
#include "discovery/mipi/OxMIPIEnumeratorV4L2.h"
#include "log/OxLogger.h"
#include "media/MediaNodes.h"
#include "platform/Platform.h"
#include "platform/UniqueFd.h"

namespace {

using libCamera::MediaEntity;
using libCamera::MediaPad;
using ox::platform::UniqueFd;

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

// Entity device nodes are named relative to /dev; an entity without a node gives just "/dev/".
std::string NodeOf(const MediaEntity* entity) {
  return "/dev/" + entity->deviceNode;
}

// Whether `name` starts a capture route on `board`.
bool IsReceiver(const std::string& name, int board) {
  // The pattern is compiled once for all calls and must match the whole name: "csi0" counts,
  // "csi0-sink" does not.
  static const std::regex kRp1Receiver("^csi[0-9]+$");
  // A name containing csidev counts on every board, before any board check.
  if (Contains(name, "csidev")) return true;
  if (board == PLATFORM_RPI4) return Contains(name, "unicam-image");
  if (board == PLATFORM_RPI5) return std::regex_search(name, kRp1Receiver);
  return false;
}

// The pad at position `index` of the entity; null when there is none.
MediaPad* PadAt(const MediaEntity* entity, uint32_t index) {
  return index < entity->pads.size() ? entity->pads[index] : nullptr;
}

}  // namespace

int OxMIPIEnumeratorV4L2::GetCSIEntity(std::map<std::string, std::vector<std::string>>& out) {
  // Only the Raspberry Pi media family asks which board this is; any other family gets
  // PLATFORM_OTHER, so only csidev names count there.
  const int board = mediaInfo.family == MEDIA_FAMILY_RPI ? GetPlatform() : PLATFORM_OTHER;
  const auto paths = ox::media::MediaNodePaths();
  if (!paths) return -1;
  for (const std::string& path : *paths) {
    const UniqueFd node(ox::platform::Current().Open(path, O_RDWR));
    // A media node that cannot be opened aborts the whole scan, while one whose entity names
    // cannot be read is only skipped.
    if (!node.isValid()) return -1;
    const auto names = ReadEntityNames(node.get());
    if (!names) continue;
    std::vector<std::string> receivers;
    for (const std::string& name : *names) {
      if (IsReceiver(name, board)) receivers.push_back(name);
    }
    // Media devices without a receiver get no key, so callers walk only devices that have
    // something to route.
    if (!receivers.empty()) out.emplace(path, std::move(receivers));
  }
  return 0;
}

int OxMIPIEnumeratorV4L2::GetActiveVideo(std::vector<activeDevice>& out) {
  std::map<std::string, std::vector<std::string>> receivers;
  if (GetCSIEntity(receivers) != 0) {
    OX_ERROR("Failed to get CSI device.");
    return -1;
  }
  for (const auto& [mediaPath, names] : receivers) {
    libCamera::MediaDevice device(mediaPath);
    if (device.populate() != 0) {
      OX_ERROR("Failed to populate media");
      return -1;
    }
    int tag = 0;  // one per route, counted across the receivers of the device
    for (const std::string& name : names) {
      MediaEntity* receiver = device.getEntityByName(name);
      if (!receiver) continue;  // gone since the entity table was read
      const UniqueFd node(ox::platform::Current().Open(NodeOf(receiver), O_RDWR));
      if (!node.isValid()) {
        OX_ERROR("Failed to open {}.", NodeOf(receiver));
        // The media model is released before each early return so its node is closed.
        device.release();
        return -1;
      }
      const auto routes = ReadActiveRoutes(node.get());
      if (!routes) {
        OX_ERROR("Failed to get active routes from CSI device {}.", name);
        device.release();
        return -1;
      }
      std::vector<std::pair<int, std::string>> sensors;
      std::vector<std::pair<int, std::string>> captures;
      // The route index restarts at 0 for each receiver while the tag keeps counting. For a
      // receiver with 2 routes followed by another with 2, the tags are 0 and 1, then 2 and 3,
      // with route indexes 0 and 1 each time. Each direction gets a fresh visited set, so both
      // walks may pass the same entity.
      for (size_t route = 0; route < routes->size(); ++route, ++tag) {
        std::set<std::string> upstream;
        GetActiveDeviceDFS(receiver, upstream, tag, static_cast<int>(route), sensors, "UpStream");
        std::set<std::string> downstream;
        GetActiveDeviceDFS(receiver, downstream, tag, static_cast<int>(route), captures,
                           "DownStream");
      }
      // Every sensor found upstream is paired with every capture node found downstream under the
      // same tag, so a route that reached several captures yields one record per pair.
      for (const auto& [sensorTag, sensor] : sensors) {
        for (const auto& [captureTag, capture] : captures) {
          if (sensorTag == captureTag) out.push_back(activeDevice{mediaPath, sensor, capture});
        }
      }
    }
    device.release();
  }
  return 0;
}

void OxMIPIEnumeratorV4L2::GetActiveDeviceDFS(libCamera::MediaEntity* entity,
                                              std::set<std::string>& visited, int tag,
                                              int routeIndex,
                                              std::vector<std::pair<int, std::string>>& found,
                                              const std::string& direction) {
  if (!entity) return;
  const std::string path = NodeOf(entity);
  const UniqueFd node(ox::platform::Current().Open(path, O_RDWR));
  // A node that cannot be opened, or was already visited in this direction, ends this branch; the
  // visited check also stops cycles in the graph.
  if (!node.isValid() || !visited.insert(path).second) return;
  const auto routes = ReadActiveRoutes(node.get());
  // Any entity whose name contains "isi" is treated as an ISI channel, even when it has a routing
  // table.
  const bool isiChannel = Contains(entity->name, "isi");
  // Sensors and capture nodes have no routing table: they end the path.
  if (!routes && !isiChannel) {
    found.emplace_back(tag, path);
    return;
  }
  // An ISI channel writes to the capture node behind its source.
  if (isiChannel) {
    for (const MediaPad* pad : entity->pads) {
      if (pad->links.empty() || !(pad->flags & MEDIA_PAD_FL_SOURCE)) continue;
      // Only the first link of the first linked source pad is taken, and the entity behind it is
      // reported as found.
      found.emplace_back(tag, NodeOf(pad->links.front()->sink->entity));
      return;
    }
    // An ISI channel with no linked source pad and no routes ends the walk; one that has routes
    // falls through to the routing below.
    if (!routes) return;
  }
  if (routes->empty()) return;

  // A crossbar routes each tag's stream; other sub-devices the route of
  // the receiver's route index when they have several.
  size_t chosen = 0;
  if (Contains(entity->name, "crossbar")) {
    // The tag counts routes across the whole media device, so tag 3 at a crossbar with 2 active
    // routes is stopped by the bound check below.
    chosen = static_cast<size_t>(tag);
  } else if (routes->size() > 1) {
    // With a single active route, route 0 is followed whatever the route index.
    chosen = static_cast<size_t>(routeIndex);
  }
  // An index past the table ends the branch instead of reading out of range.
  if (chosen >= routes->size()) return;
  const v4l2_subdev_route& route = (*routes)[chosen];
  const bool downstream = direction == "DownStream";
  // Downstream the walk leaves by the route's source pad and upstream by its sink pad, and that
  // pad must carry the matching direction flag.
  const MediaPad* pad = PadAt(entity, downstream ? route.source_pad : route.sink_pad);
  if (!pad || !(pad->flags & (downstream ? MEDIA_PAD_FL_SOURCE : MEDIA_PAD_FL_SINK))) return;
  for (const libCamera::MediaLink* link : pad->links) {
    MediaEntity* next = downstream ? link->sink->entity : link->source->entity;
    // Every link of the pad is followed, whatever its flags, sharing one visited set, so each node
    // is reported at most once per direction and tag.
    GetActiveDeviceDFS(next, visited, tag, routeIndex, found, direction);
  }
}

int OxMIPIEnumeratorV4L2::GetRaspberryActiveVideo(std::vector<activeDevice>& out) {
  std::map<std::string, std::vector<std::string>> receivers;
  if (GetCSIEntity(receivers) != 0) {
    OX_ERROR("Failed to get CSI device.");
    return -1;
  }
  const int board = GetPlatform();
  for (const auto& [mediaPath, names] : receivers) {
    libCamera::MediaDevice device(mediaPath);
    if (device.populate() != 0) {
      OX_ERROR("Failed to populate media");
      device.release();
      return -1;
    }
    // One record per media device; a field nothing assigns stays empty, and later receivers of the
    // same device overwrite earlier ones.
    activeDevice path{mediaPath, "", ""};
    for (const std::string& name : names) {
      const MediaEntity* receiver = device.getEntityByName(name);
      if (!receiver) continue;
      for (const MediaPad* pad : receiver->pads) {
        // Unicam's image entity is itself the capture node.
        if (board == PLATFORM_RPI4) path.videoNode = NodeOf(receiver);
        // Later enabled links overwrite earlier ones.
        for (const libCamera::MediaLink* link : pad->links) {
          // A pad's link scan stops at its first link that is not enabled, so links listed after
          // it are not read.
          if (!(link->flags & MEDIA_LNK_FL_ENABLED)) break;
          if (pad->flags & MEDIA_PAD_FL_SOURCE) {
            path.videoNode = NodeOf(link->sink->entity);
          } else if (pad->flags & MEDIA_PAD_FL_SINK) {
            path.sensorNode = NodeOf(link->source->entity);
          } else {
            // A pad flagged neither source nor sink ends its link scan.
            break;
          }
        }
      }
    }
    out.push_back(path);
    device.release();
  }
  return 0;
}
