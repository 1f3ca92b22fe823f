// The three walks upstream from a capture node to its sensor.
#include <orvanesdk/OxMedia.h>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>
#include <optional>
#include <regex>

namespace libCamera {

// Per-walk state handed to every recursive helper call: the compiled entity-name pattern and, for
// the format walk only, the format to apply. The two search walks leave format zeroed.
struct MediaDevice::RouteWalk {
  std::regex pattern;
  OxFormat format{};

  // A pattern that is no regular expression matches nothing: the walk
  // finds nothing instead of throwing through the caller.
  bool Compile(const std::string& text) {
    try {
      // Uses the ECMAScript grammar, and Matches uses regex_search, so the pattern may match any
      // part of an entity's name: "sensor" matches "front sensor 0".
      pattern = std::regex(text, std::regex::ECMAScript);
      return true;
    } catch (const std::regex_error& error) {
      std::cerr << "Invalid entity pattern '" << text << "': " << error.what() << "\n";
      return false;
    }
  }
  bool Matches(const MediaEntity& entity) const { return std::regex_search(entity.name, pattern); }
};

namespace {

// Marks the first hop of a route walk, where the stream at the starting pad is not yet known.
// Later hops pass a route's sink stream, which is unsigned and so never equals -1.
constexpr int64_t kAnyStream = -1;

// Route tables come from calloc in v4l2_subdev_get_routing, so they must be released with free,
// not delete.
struct FreeRoutes {
  void operator()(v4l2_subdev_route* routes) const { std::free(routes); }
};
using RouteTable = std::unique_ptr<v4l2_subdev_route, FreeRoutes>;

// The pad the route walks start from: the far end of the first link of the
// first pad of `start` that has links.
MediaPad* FirstUpstreamPad(const MediaEntity& start) {
  for (const MediaPad* pad : start.pads) {
    // Only the first link of that pad is followed; the pad's other links and any later pads are
    // ignored.
    if (!pad->links.empty()) return pad->links.front()->source;
  }
  return nullptr;
}

// Calls `hop(route, link)` for each route of `entity` that leaves through
// its pad `padId` on `stream` (or any stream) and each link into that
// route's sink pad, in order, until `hop` returns true. Routes whose sink
// pad the entity does not have are passed over.
template <typename Hop>
bool ForEachRouteHop(const MediaEntity& entity, uint32_t padId, int64_t stream,
                     const v4l2_subdev_route* routes, unsigned count, Hop hop) {
  for (const MediaPad* pad : entity.pads) {
    // Pads are matched here by their graph-wide id, while routes name pads by their index within
    // the entity, hence the different comparisons on this line and the next.
    if (pad->links.empty() || pad->id != padId) continue;
    for (unsigned i = 0; i < count; ++i) {
      const v4l2_subdev_route& route = routes[i];
      if (route.source_pad != pad->index) continue;
      if (stream != kAnyStream && route.source_stream != stream) continue;
      if (route.sink_pad >= entity.pads.size()) continue;
      // Each link into the sink pad leads one hop upstream. With two links, the second is tried
      // only if hop returned false for the first.
      for (const MediaLink* link : entity.pads[route.sink_pad]->links) {
        if (hop(route, *link)) return true;
      }
    }
  }
  return false;
}

}  // namespace

// Every public walk clears the shared visitedEntities first, so marks from an earlier walk do not
// hide entities. A walk must finish before another starts on the same device.
int MediaDevice::getSensorEntityIdxByEntity(const std::string& pattern, MediaEntity* start) {
  visitedEntities.clear();
  RouteWalk walk;
  // A pattern that fails to compile ends the walk with -1 before any entity is visited.
  if (!walk.Compile(pattern)) return -1;
  return getSensorEntityIdxByEntityHelper(walk, start);
}

int MediaDevice::getSensorEntityIdxByEntityHelper(const RouteWalk& walk, MediaEntity* entity) {
  // insert(...).second is false for an entity already seen. This ends cycles in the graph and
  // keeps an entity reached by two paths from being searched twice.
  if (!entity || !visitedEntities.insert(entity->id).second) return -1;
  // An entity without pads returns -1 even when its name matches.
  if (entity->pads.empty()) return -1;
  for (const MediaPad* pad : entity->pads) {
    for (const MediaLink* link : pad->links) {
      // Depth first: every upstream entity is searched before this one is tested, so the farthest
      // match wins. With capture <- bridge <- sensor and a pattern matching both bridge and
      // sensor, the sensor's id comes back.
      const int found = getSensorEntityIdxByEntityHelper(walk, link->source->entity);
      if (found >= 0) return found;
    }
  }
  // Reached only when nothing upstream matched.
  return walk.Matches(*entity) ? static_cast<int>(entity->id) : -1;
}

int MediaDevice::getSendorEntityIdByRoute(const std::string& pattern, MediaEntity* start) {
  visitedEntities.clear();
  if (!start) return -1;
  RouteWalk walk;
  if (!walk.Compile(pattern)) return -1;
  // The start entity is marked so that no route can lead the walk back into it.
  visitedEntities.insert(start->id);
  MediaPad* from = FirstUpstreamPad(*start);
  if (!from) return -1;
  // The walk begins at the entity feeding the start, following routes that leave through the
  // linked pad on any stream.
  return getSendorEntityIdByRouteHelper(walk, from->entity, from->id, kAnyStream);
}

int MediaDevice::getSendorEntityIdByRouteHelper(const RouteWalk& walk, MediaEntity* entity,
                                                uint32_t padId, int64_t stream) {
  if (!entity || !visitedEntities.insert(entity->id).second) return -1;
  // Unlike the plain walk, an entity is tested before anything upstream of it, so the nearest
  // match along the routes wins. A matching entity needs neither pads nor a routing table.
  if (walk.Matches(*entity)) return static_cast<int>(entity->id);
  if (entity->pads.empty()) return -1;
  v4l2_subdev_route* raw = nullptr;
  unsigned count = 0;
  // An entity whose routing table cannot be read ends only this branch with -1; the caller still
  // tries its other routes and links.
  if (v4l2_subdev_get_routing(entity, &raw, &count) != 0) return -1;
  const RouteTable routes(raw);
  int found = -1;
  // Example: arriving at a pad with id 7 and any stream, take a route from sink pad 0 stream 1 to
  // source pad index 2 stream 0, where pad 2 has id 7. The walk then visits each entity linked
  // into pad 0, asking it for stream 1 from its linked pad.
  ForEachRouteHop(*entity, padId, stream, routes.get(), count,
                  [&](const v4l2_subdev_route& route, const MediaLink& link) {
                    found = getSendorEntityIdByRouteHelper(walk, link.source->entity,
                                                           link.source->id, route.sink_stream);
                    // A nonnegative id stops the loop; otherwise found stays -1 and the next route
                    // or link is tried.
                    return found >= 0;
                  });
  return found;
}

int MediaDevice::setFormatbyEntityID(const std::string& pattern, MediaEntity* start,
                                     OxFormat format) {
  visitedEntities.clear();
  if (!start) return -1;
  RouteWalk walk;
  if (!walk.Compile(pattern)) return -1;
  // The format is carried in the walk state so that every recursive call applies the same one.
  walk.format = format;
  visitedEntities.insert(start->id);
  MediaPad* from = FirstUpstreamPad(*start);
  if (!from) return -1;
  return setFormatbyEntityIDHelper(walk, from->entity, from->id, kAnyStream);
}

int MediaDevice::setFormatbyEntityIDHelper(const RouteWalk& walk, MediaEntity* entity,
                                           uint32_t padId, int64_t stream) {
  if (!entity || !visitedEntities.insert(entity->id).second) return -1;
  if (walk.Matches(*entity)) {
    // At the match only pad 0, stream 0 is set; the matching entity's other pads keep their
    // formats.
    return v4l2_subdev_set_format(entity, walk.format, 0, 0, V4L2_SUBDEV_FORMAT_ACTIVE) == 0 ? 0
                                                                                             : -1;
  }
  if (entity->pads.empty()) return -1;
  v4l2_subdev_route* raw = nullptr;
  unsigned count = 0;
  if (const int read = v4l2_subdev_get_routing(entity, &raw, &count); read != 0) {
    std::cout << "Failed to get routing: " << std::strerror(-read) << "\n";
    return -1;
  }
  const RouteTable routes(raw);
  // Both ends of the route carry the format before the walk goes on.
  const auto setSide = [&](unsigned pad, unsigned sideStream) {
    if (v4l2_subdev_set_format(entity, walk.format, pad, sideStream, V4L2_SUBDEV_FORMAT_ACTIVE) ==
        0) {
      return true;
    }
    std::cout << "Failed to set format: " << std::strerror(errno) << "\n";
    return false;
  };
  int result = -1;
  ForEachRouteHop(*entity, padId, stream, routes.get(), count,
                  [&](const v4l2_subdev_route& route, const MediaLink& link) {
                    // The sink side is set first, then the source side. A failure on either stops
                    // the whole loop with -1, since returning true ends ForEachRouteHop without
                    // trying other routes.
                    if (!setSide(route.sink_pad, route.sink_stream) ||
                        !setSide(route.source_pad, route.source_stream)) {
                      return true;  // result stays -1
                    }
                    result = setFormatbyEntityIDHelper(walk, link.source->entity, link.source->id,
                                                       route.sink_stream);
                    // Stops at the first branch whose upstream match took the format. A failing
                    // branch leaves result at -1 and the next route or link is tried, with this
                    // entity's formats already set.
                    return result == 0;
                  });
  return result;
}

}  // namespace libCamera
