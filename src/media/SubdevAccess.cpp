// Pad formats and routing tables of the entities' sub-devices.
#include <fcntl.h>

#include <orvanesdk/OxMedia.h>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <memory>

#include "media/SubdevRequests.h"
#include "platform/Platform.h"
#include "platform/SubdevApi.h"
#include "platform/UniqueFd.h"

namespace libCamera {
namespace {

using ox::platform::UniqueFd;

// Opens the entity's sub-device; an empty descriptor with errno set when it
// does not open (ENODEV for an entity without a node: "/dev/" alone is no
// sub-device).
UniqueFd OpenSubdev(const MediaEntity* entity) {
  // A null entity gives EINVAL and an entity without a node gives ENODEV, so callers that turn
  // errno into a negative return can tell the two apart.
  if (!entity || entity->deviceNode.empty()) {
    errno = entity ? ENODEV : EINVAL;
    return UniqueFd();
  }
  // The node name is taken as relative to /dev. Opening through the current platform lets a
  // virtual board answer in place of the kernel.
  return UniqueFd(ox::platform::Current().Open("/dev/" + entity->deviceNode, O_RDWR));
}

// A stream other than 0 is only heard by a kernel told that this client
// knows streams; without it the kernel would answer for stream 0.
int AllowStreams(int fd, unsigned stream) {
  // Stream 0 needs no declaration, so the common case costs no extra request. A failed
  // declaration's negative code is returned instead of a format.
  return stream == 0 ? 0 : ox::media::DeclareStreams(fd);
}

// Maps the SDK's image format numbers 1 to 4 onto media bus codes for set requests.
uint32_t BusCode(int32_t imageFormat) {
  switch (imageFormat) {
    case 1: return 0x2008;                                    // YUYV8_2X8
    case 2: return 0x200F;                                    // UYVY8_1X16
    case 3: return 0x3231564E;                                // the four characters NV12
    case 4: return 0x4001;                                    // JPEG_1X8
    // An unknown number still yields a code, so the set request is sent anyway after the message.
    default: std::cout << "Invalid format\n"; return 0x0001;  // FIXED
  }
}

// Shared by both getters, which differ only in whether an open failure is printed. Returns 0 or a
// negated errno.
int ReadPadFormat(const MediaEntity* entity, v4l2_mbus_framefmt* out, unsigned pad, unsigned stream,
                  v4l2_subdev_format_whence which, bool reportOpenFailure) {
  const UniqueFd subdev = OpenSubdev(entity);
  if (!subdev.isValid()) {
    // errno is saved before printing, since the output call could change it.
    const int error = errno;
    if (reportOpenFailure) std::cout << "open failed: " << std::strerror(error) << "\n";
    return -error;
  }
  if (const int allowed = AllowStreams(subdev.get(), stream); allowed != 0) return allowed;
  ox::uapi::SubdevFormat request{};
  request.which = which;
  request.pad = pad;
  request.stream = stream;
  if (ox::platform::Current().Ioctl(subdev.get(), VIDIOC_SUBDEV_G_FMT, &request) != 0) {
    return -errno;
  }
  // out may be null, in which case the call only checks that the pad and stream can be read.
  if (out) *out = request.format;
  return 0;
}

struct FreeRoutes {
  void operator()(v4l2_subdev_route* routes) const { std::free(routes); }
};

}  // namespace

int MediaDevice::v4l2_subdev_get_format(MediaEntity* entity, v4l2_mbus_framefmt* out, unsigned pad,
                                        unsigned stream, v4l2_subdev_format_whence which) {
  // Prints the node on every call; getPadFormat is the silent, const variant.
  std::cout << "deviceNode: " << (entity ? entity->deviceNode : std::string()) << "\n";
  return ReadPadFormat(entity, out, pad, stream, which, true);
}

int MediaDevice::getPadFormat(const MediaEntity* entity, v4l2_mbus_framefmt* out, unsigned pad,
                              unsigned stream, v4l2_subdev_format_whence which) const {
  return ReadPadFormat(entity, out, pad, stream, which, false);
}

int MediaDevice::v4l2_subdev_set_format(MediaEntity* entity, OxFormat format, unsigned pad,
                                        unsigned stream, v4l2_subdev_format_whence which) {
  const UniqueFd subdev = OpenSubdev(entity);
  // An open failure returns plain -1, while a failed request returns the negated errno.
  if (!subdev.isValid()) return -1;
  if (const int allowed = AllowStreams(subdev.get(), stream); allowed != 0) return allowed;
  ox::uapi::SubdevFormat request{};
  request.which = which;
  request.pad = pad;
  request.stream = stream;
  // Only width, height, field and code are filled; every other field of the requested format stays
  // zero.
  request.format.width = format.width;
  request.format.height = format.height;
  request.format.field = V4L2_FIELD_NONE;
  request.format.code = BusCode(format.format);
  if (ox::platform::Current().Ioctl(subdev.get(), VIDIOC_SUBDEV_S_FMT, &request) != 0) {
    return -errno;
  }
  return 0;
}

int MediaDevice::v4l2_subdev_get_routing(MediaEntity* entity, v4l2_subdev_route** routes,
                                         unsigned* count) {
  // Null out-parameters are rejected before anything is opened.
  if (!routes || !count) return -EINVAL;
  const UniqueFd subdev = OpenSubdev(entity);
  if (!subdev.isValid()) {
    const int error = errno;
    std::cout << "open failed: " << std::strerror(error) << "\n";
    return -error;
  }
  ox::platform::Platform& system = ox::platform::Current();
  v4l2_subdev_routing request{};
  request.which = V4L2_SUBDEV_FORMAT_ACTIVE;
  // The first request gives no room (len_routes 0), so a kernel with routes may answer ENOSPC
  // while still reporting num_routes. That count is all this step needs.
  if (system.Ioctl(subdev.get(), VIDIOC_SUBDEV_G_ROUTING, &request) != 0 && errno != ENOSPC) {
    const int error = errno;
    std::cout << "VIDIOC_SUBDEV_G_ROUTING failed: " << std::strerror(error) << "\n";
    return -error;
  }
  // With no routes the call succeeds with a null table, which the walks treat as nothing to
  // follow.
  if (request.num_routes == 0) {
    *routes = nullptr;
    *count = 0;
    return 0;
  }
  const unsigned room = request.num_routes;
  std::unique_ptr<v4l2_subdev_route, FreeRoutes> table(
      static_cast<v4l2_subdev_route*>(std::calloc(room, sizeof(v4l2_subdev_route))));
  if (!table) {
    std::cout << "calloc failed\n";
    return -ENOMEM;
  }
  request.len_routes = room;
  request.routes = reinterpret_cast<uintptr_t>(table.get());
  if (system.Ioctl(subdev.get(), VIDIOC_SUBDEV_G_ROUTING, &request) != 0) {
    // ENOSPC here: the table grew between the two requests.
    const int error = errno;
    std::cout << "VIDIOC_SUBDEV_G_ROUTING failed: " << std::strerror(error) << "\n";
    return -error;
  }
  *count = std::min(request.num_routes, room);
  *routes = table.release();
  return 0;
}

}  // namespace libCamera
