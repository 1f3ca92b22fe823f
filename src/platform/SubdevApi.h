// The sub-device interface of current kernels (6.8 and later): streams,
// routing and client capabilities.
//
// Build machines and board toolchains often carry older kernel headers
// (6.1 has no routing and no `stream` member), while the boards run kernels
// that have them. The requests are the kernel's, so the same binary talks to
// both: with an older kernel the routing requests simply fail with ENOTTY.
//
// Structures that only gained a `stream` member took it from their reserved
// words, so their size, and with it the request code, is unchanged: the
// versions here with `stream` are passed with the usual VIDIOC_SUBDEV_*
// codes. The routing structure has the 6.8 layout (`len_routes` is the room
// in the array, `num_routes` the kernel's count).
#pragma once

#include <linux/media.h>
#include <linux/v4l2-subdev.h>

#include <cstdint>

#ifndef VIDIOC_SUBDEV_G_ROUTING

// The SDK's public header orvanesdk/OxSubdevRoute.h declares the route too
// (the media model hands routes to applications); whichever comes first
// declares it.
#ifndef V4L2_SUBDEV_ROUTE_FL_ACTIVE
#define V4L2_SUBDEV_ROUTE_FL_ACTIVE (1U << 0)

struct v4l2_subdev_route {
  __u32 sink_pad;
  __u32 sink_stream;
  __u32 source_pad;
  __u32 source_stream;
  __u32 flags;
  __u32 reserved[5];
};
#endif

struct v4l2_subdev_routing {
  __u32 which;
  __u32 len_routes;
  __u64 routes;
  __u32 num_routes;
  __u32 reserved[11];
};

#define VIDIOC_SUBDEV_G_ROUTING _IOWR('V', 38, struct v4l2_subdev_routing)
#define VIDIOC_SUBDEV_S_ROUTING _IOWR('V', 39, struct v4l2_subdev_routing)

#endif

#ifndef VIDIOC_SUBDEV_S_CLIENT_CAP

#define V4L2_SUBDEV_CLIENT_CAP_STREAMS (1ULL << 0)
#define V4L2_SUBDEV_CLIENT_CAP_INTERVAL_USES_WHICH (1ULL << 1)

struct v4l2_subdev_client_capability {
  __u64 capabilities;
};

#define VIDIOC_SUBDEV_G_CLIENT_CAP _IOR('V', 101, struct v4l2_subdev_client_capability)
#define VIDIOC_SUBDEV_S_CLIENT_CAP _IOWR('V', 102, struct v4l2_subdev_client_capability)

#endif

#ifndef V4L2_SUBDEV_CAP_STREAMS
#define V4L2_SUBDEV_CAP_STREAMS 0x00000002
#endif

static_assert(sizeof(v4l2_subdev_route) == 40, "a route is 40 bytes");
static_assert(sizeof(v4l2_subdev_routing) == 64, "the routing request of kernels 6.8 and later");

namespace ox::uapi {

// The format request with its stream (VIDIOC_SUBDEV_G_FMT, _S_FMT).
struct SubdevFormat {
  uint32_t which;
  uint32_t pad;
  v4l2_mbus_framefmt format;
  uint32_t stream;
  uint32_t reserved[7];
};

// VIDIOC_SUBDEV_ENUM_MBUS_CODE.
struct SubdevMbusCodeEnum {
  uint32_t pad;
  uint32_t index;
  uint32_t code;
  uint32_t which;
  uint32_t flags;
  uint32_t stream;
  uint32_t reserved[6];
};

// VIDIOC_SUBDEV_ENUM_FRAME_SIZE.
struct SubdevFrameSizeEnum {
  uint32_t index;
  uint32_t pad;
  uint32_t code;
  uint32_t min_width;
  uint32_t max_width;
  uint32_t min_height;
  uint32_t max_height;
  uint32_t which;
  uint32_t stream;
  uint32_t reserved[7];
};

// VIDIOC_SUBDEV_ENUM_FRAME_INTERVAL.
struct SubdevFrameIntervalEnum {
  uint32_t index;
  uint32_t pad;
  uint32_t code;
  uint32_t width;
  uint32_t height;
  v4l2_fract interval;
  uint32_t which;
  uint32_t stream;
  uint32_t reserved[7];
};

// VIDIOC_SUBDEV_G_FRAME_INTERVAL, _S_FRAME_INTERVAL (`which` counts only
// for a client with V4L2_SUBDEV_CLIENT_CAP_INTERVAL_USES_WHICH).
struct SubdevFrameInterval {
  uint32_t pad;
  v4l2_fract interval;
  uint32_t stream;
  uint32_t which;
  uint32_t reserved[7];
};

// VIDIOC_SUBDEV_G_SELECTION, _S_SELECTION.
struct SubdevSelection {
  uint32_t which;
  uint32_t pad;
  uint32_t target;
  uint32_t flags;
  v4l2_rect r;
  uint32_t stream;
  uint32_t reserved[7];
};

static_assert(sizeof(SubdevFormat) == sizeof(v4l2_subdev_format));
static_assert(sizeof(SubdevSelection) == sizeof(v4l2_subdev_selection));
static_assert(sizeof(SubdevMbusCodeEnum) == sizeof(v4l2_subdev_mbus_code_enum));
static_assert(sizeof(SubdevFrameSizeEnum) == sizeof(v4l2_subdev_frame_size_enum));
static_assert(sizeof(SubdevFrameIntervalEnum) == sizeof(v4l2_subdev_frame_interval_enum));
static_assert(sizeof(SubdevFrameInterval) == sizeof(v4l2_subdev_frame_interval));

}  // namespace ox::uapi
