/*
 * Wraps two kernel requests behind the platform's Ioctl and turns any failure into nullopt instead
 * of an error code.
 */
#include "discovery/mipi/MediaNodeReads.h"

#include <cstdint>
#include <cstring>

#include "media/SubdevRequests.h"
#include "platform/Platform.h"

namespace {

// Route tables of sub-devices hold at most this many routes.
constexpr uint32_t kRouteRoom = 256;

}  // namespace

std::optional<std::vector<std::string>> ReadEntityNames(int fd) {
  ox::platform::Platform& system = ox::platform::Current();
  media_v2_topology topology{};
  if (system.Ioctl(fd, MEDIA_IOC_G_TOPOLOGY, &topology) != 0) return std::nullopt;
  // The first request only counts the entities; the vector is sized from that count.
  std::vector<media_v2_entity> entities(topology.num_entities);
  // The struct is cleared so the second request passes only the entity array, with every other
  // array pointer left null.
  topology = media_v2_topology{};
  topology.num_entities = static_cast<uint32_t>(entities.size());
  topology.ptr_entities = reinterpret_cast<uintptr_t>(entities.data());
  if (system.Ioctl(fd, MEDIA_IOC_G_TOPOLOGY, &topology) != 0) return std::nullopt;
  std::vector<std::string> names;
  // The count may change between the two requests, so the loop stops at the smaller of the two
  // counts.
  for (size_t i = 0; i < entities.size() && i < topology.num_entities; ++i)
    names.emplace_back(entities[i].name, strnlen(entities[i].name, sizeof entities[i].name));
  return names;
}

std::optional<std::vector<v4l2_subdev_route>> ReadActiveRoutes(int fd) {
  std::vector<v4l2_subdev_route> routes;
  // The routes are read into room for kRouteRoom entries.
  if (ox::media::ReadActiveRoutes(fd, routes, kRouteRoom) != 0) return std::nullopt;
  return routes;
}
