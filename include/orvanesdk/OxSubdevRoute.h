// One route of a V4L2 sub-device's routing table, as the kernel reports it.
//
// Kernels from 6.3 on route streams through sub-devices; systems whose
// kernel headers are older lack the record, and get it here with the
// kernel's layout (40 bytes). The SDK's own kernel-interface header declares
// it the same way; whichever comes first declares it.
#pragma once

#include <linux/v4l2-subdev.h>

#ifndef V4L2_SUBDEV_ROUTE_FL_ACTIVE
#define V4L2_SUBDEV_ROUTE_FL_ACTIVE (1U << 0)

struct v4l2_subdev_route {
  __u32 sink_pad;
  __u32 sink_stream;
  __u32 source_pad;
  __u32 source_stream;
  __u32 flags;  // V4L2_SUBDEV_ROUTE_FL_ACTIVE
  __u32 reserved[5];
};
#endif
