/*
 * Sends sub-device requests on an already open node through the current platform, each returning 0
 * or a negated errno through Request. RoutingRequest builds the routing structure for both reads
 * and writes, pointing it at the caller's vector. ReadActiveRoutes retries once with a larger
 * vector when the kernel reports more routes than fit.
 */
#include "media/SubdevRequests.h"

#include <cerrno>

#include "platform/Platform.h"

namespace ox::media {
namespace {

int Request(int fd, unsigned long request, void* argument) {
  // errno is read right after the failing call, before anything else can change it.
  return platform::Current().Ioctl(fd, request, argument) == 0 ? 0 : -errno;
}

int RoutingRequest(int fd, unsigned long request, std::vector<v4l2_subdev_route>& routes,
                   uint32_t count, v4l2_subdev_routing& routing) {
  // The structure is reset so that no field from a previous request is sent again.
  routing = v4l2_subdev_routing{};
  routing.which = V4L2_SUBDEV_FORMAT_ACTIVE;
  routing.len_routes = static_cast<uint32_t>(routes.size());
  // For reads the count is 0 and the kernel fills it in; for writes it is the number of routes
  // being set.
  routing.num_routes = count;
  routing.routes = reinterpret_cast<uintptr_t>(routes.data());
  return Request(fd, request, &routing);
}

}  // namespace

int DeclareStreams(int fd) {
  v4l2_subdev_client_capability capability{V4L2_SUBDEV_CLIENT_CAP_STREAMS};
  if (const int result = Request(fd, VIDIOC_SUBDEV_S_CLIENT_CAP, &capability); result != 0)
    return result;
  // The reply carries the capabilities the kernel took, so a success without the streams bit still
  // means streams are not available.
  return (capability.capabilities & V4L2_SUBDEV_CLIENT_CAP_STREAMS) ? 0 : -EOPNOTSUPP;
}

int ReadActiveRoutes(int fd, std::vector<v4l2_subdev_route>& routes, uint32_t room) {
  std::vector<v4l2_subdev_route> table(room);
  v4l2_subdev_routing routing{};
  int result = RoutingRequest(fd, VIDIOC_SUBDEV_G_ROUTING, table, 0, routing);
  if (result == -ENOSPC) {
    // Example: with room 2 and 5 active routes, the first answer is -ENOSPC with num_routes 5. The
    // table grows to 5 and the second request fills it.
    table.resize(routing.num_routes);
    result = RoutingRequest(fd, VIDIOC_SUBDEV_G_ROUTING, table, 0, routing);
  }
  if (result != 0) return result;
  // ENOSPC on the second request: the table grew in between.
  if (routing.num_routes > table.size()) return -ENOSPC;
  // Trims unused room: room 8 with 3 routes leaves 3 entries.
  table.resize(routing.num_routes);
  routes = std::move(table);
  return 0;
}

// routes is taken by value, so the vector whose address goes into the request lives for the whole
// call.
int WriteActiveRoutes(int fd, std::vector<v4l2_subdev_route> routes) {
  v4l2_subdev_routing routing{};
  return RoutingRequest(fd, VIDIOC_SUBDEV_S_ROUTING, routes, static_cast<uint32_t>(routes.size()),
                        routing);
}

int SetActivePadFormat(int fd, uint32_t pad, uint32_t stream, v4l2_mbus_framefmt& format) {
  uapi::SubdevFormat request{};
  request.which = V4L2_SUBDEV_FORMAT_ACTIVE;
  request.pad = pad;
  request.stream = stream;
  request.format = format;
  if (const int result = Request(fd, VIDIOC_SUBDEV_S_FMT, &request); result != 0) return result;
  // The sub-device may adjust the requested format, so its answer is copied back to the caller.
  format = request.format;
  return 0;
}

}  // namespace ox::media
