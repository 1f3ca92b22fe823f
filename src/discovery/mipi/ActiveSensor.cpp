#include "discovery/mipi/ActiveSensor.h"

#include <fcntl.h>

#include <optional>
#include <regex>
#include <set>
#include <vector>

#include "discovery/mipi/MediaNodeReads.h"
#include "platform/Platform.h"
#include "platform/UniqueFd.h"

namespace {

using libCamera::MediaEntity;
using libCamera::MediaPad;

// The active routes of the entity's sub-device; none for an entity that
// does not route streams (no node, or no routing table).
std::optional<std::vector<v4l2_subdev_route>> RoutesOf(const MediaEntity& entity) {
  if (entity.type != MediaEntity::Type::V4L2Subdevice || entity.deviceNode.empty())
    return std::nullopt;
  const ox::platform::UniqueFd node(
      ox::platform::Current().Open("/dev/" + entity.deviceNode, O_RDWR));
  if (!node.isValid()) return std::nullopt;
  return ReadActiveRoutes(node.get());
}

// The sink pads of `entity` that a stream leaving through `sourcePad` (null:
// the entity is where the walk starts) comes in by.
std::vector<const MediaPad*> SinksFeeding(const MediaEntity& entity, const MediaPad* sourcePad) {
  const auto routes = sourcePad ? RoutesOf(entity) : std::nullopt;
  std::vector<const MediaPad*> sinks;
  for (const MediaPad* pad : entity.pads) {
    if (!(pad->flags & MEDIA_PAD_FL_SINK)) continue;
    bool routed = !routes;
    for (const v4l2_subdev_route& route : routes.value_or(std::vector<v4l2_subdev_route>{})) {
      routed = routed || ((route.flags & V4L2_SUBDEV_ROUTE_FL_ACTIVE) &&
                          route.sink_pad == pad->index && route.source_pad == sourcePad->index);
    }
    if (routed) sinks.push_back(pad);
  }
  return sinks;
}

MediaEntity* Visit(MediaEntity* entity, const MediaPad* leavingBy, const std::regex& pattern,
                   std::set<const MediaEntity*>& visited) {
  if (!visited.insert(entity).second) return nullptr;
  if (leavingBy && std::regex_search(entity->name, pattern)) return entity;
  for (const MediaPad* sink : SinksFeeding(*entity, leavingBy)) {
    for (const libCamera::MediaLink* link : sink->links) {
      if (!(link->flags & MEDIA_LNK_FL_ENABLED) || link->sink != sink) continue;
      if (MediaEntity* found = Visit(link->source->entity, link->source, pattern, visited))
        return found;
    }
  }
  return nullptr;
}

}  // namespace

MediaEntity* SensorOnActivePath(const std::string& pattern, MediaEntity* capture) {
  if (!capture) return nullptr;
  const std::regex compiled(pattern, std::regex::ECMAScript);
  std::set<const MediaEntity*> visited;
  return Visit(capture, nullptr, compiled, visited);
}
