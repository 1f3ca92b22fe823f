// The kernel's sub-device streams interface (routing tables, the stream of a
// pad format, the client capability that unlocks streams), for the library
// and the virtual board alike.
//
// The requests are declared here under their own names with the layout of
// current kernels: kernel headers of 6.1 (Debian 12) have none of it, and
// early streams-capable ones carry a routing request of another size that
// kernels no longer answer.
#pragma once

#include <linux/ioctl.h>
#include <linux/types.h>
#include <orvanesdk/OxSubdevRoute.h>

namespace ox::platform {

// VIDIOC_SUBDEV_G_ROUTING / S_ROUTING. `len_routes` is the room in the
// caller's array; the kernel stores the table's size in `num_routes` and
// answers ENOSPC when it does not fit.
struct SubdevRouting {
  __u32 which;
  __u32 len_routes;
  __u64 routes;  // address of an array of v4l2_subdev_route
  __u32 num_routes;
  __u32 reserved[11];
};
static_assert(sizeof(SubdevRouting) == 64, "kernel layout of v4l2_subdev_routing");
static_assert(sizeof(v4l2_subdev_route) == 40, "kernel layout of v4l2_subdev_route");

// VIDIOC_SUBDEV_S_CLIENT_CAP: without the streams capability the kernel
// reads every pad format request as one for stream 0.
struct SubdevClientCapability {
  __u64 capabilities;
};
constexpr __u64 kSubdevClientCapStreams = 1ULL << 0;
constexpr __u64 kSubdevClientCapIntervalUsesWhich = 1ULL << 1;

constexpr unsigned long kVidiocSubdevGRouting = _IOWR('V', 38, SubdevRouting);
constexpr unsigned long kVidiocSubdevSRouting = _IOWR('V', 39, SubdevRouting);
constexpr unsigned long kVidiocSubdevGClientCap = _IOR('V', 101, SubdevClientCapability);
constexpr unsigned long kVidiocSubdevSClientCap = _IOWR('V', 102, SubdevClientCapability);

// The stream a pad request (format, code, size or interval enumeration,
// selection, interval) is about. Older headers name the same word the
// first reserved one.
template <typename Request>
__u32& SubdevStream(Request& request) {
#ifdef VIDIOC_SUBDEV_G_ROUTING
  return request.stream;
#else
  return request.reserved[0];
#endif
}
template <typename Request>
__u32 SubdevStream(const Request& request) {
#ifdef VIDIOC_SUBDEV_G_ROUTING
  return request.stream;
#else
  return request.reserved[0];
#endif
}

}  // namespace ox::platform
