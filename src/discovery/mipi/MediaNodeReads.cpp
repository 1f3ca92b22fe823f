#include "discovery/mipi/MediaNodeReads.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/Platform.h"

namespace {

// Route tables of sub-devices hold at most this many routes.
constexpr uint32_t kRouteRoom = 256;

// One G_ROUTING request for the active table into `routes`; the kernel's
// count of routes, or nullopt. A table larger than the room is counted.
std::optional<uint32_t> RequestRoutes(int fd, std::vector<v4l2_subdev_route>& routes,
                                      uint32_t length) {
  v4l2_subdev_routing request{};
  request.which = V4L2_SUBDEV_FORMAT_ACTIVE;
  request.len_routes = length;
  request.routes = reinterpret_cast<uintptr_t>(routes.data());
  if (ox::platform::Current().Ioctl(fd, VIDIOC_SUBDEV_G_ROUTING, &request) != 0 &&
      errno != ENOSPC) {
    return std::nullopt;
  }
  return request.num_routes;
}

}  // namespace

std::optional<std::vector<std::string>> ReadEntityNames(int fd) {
  ox::platform::Platform& system = ox::platform::Current();
  media_v2_topology topology{};
  if (system.Ioctl(fd, MEDIA_IOC_G_TOPOLOGY, &topology) != 0) return std::nullopt;
  std::vector<media_v2_entity> entities(topology.num_entities);
  topology = media_v2_topology{};
  topology.num_entities = static_cast<uint32_t>(entities.size());
  topology.ptr_entities = reinterpret_cast<uintptr_t>(entities.data());
  if (system.Ioctl(fd, MEDIA_IOC_G_TOPOLOGY, &topology) != 0) return std::nullopt;
  std::vector<std::string> names;
  for (size_t i = 0; i < entities.size() && i < topology.num_entities; ++i)
    names.emplace_back(entities[i].name, strnlen(entities[i].name, sizeof entities[i].name));
  return names;
}

std::optional<std::vector<v4l2_subdev_route>> ReadActiveRoutes(int fd) {
  std::vector<v4l2_subdev_route> routes(kRouteRoom);
  const auto count = RequestRoutes(fd, routes, 0);
  if (!count) return std::nullopt;
  if (*count == 0) return std::vector<v4l2_subdev_route>{};
  routes.assign(*count, v4l2_subdev_route{});
  const auto read = RequestRoutes(fd, routes, *count);
  if (!read || *read != *count) return std::nullopt;
  return routes;
}
