// The sub-device requests on an open node, one function each: the streams
// client capability, the ACTIVE routing table and ACTIVE pad formats by pad
// and stream. 0 or the negated errno.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/SubdevApi.h"

namespace ox::media {

// Declares that this client knows streams; without it the kernel answers
// every format request for stream 0. -EOPNOTSUPP when the kernel does not
// take the capability.
int DeclareStreams(int fd);

// The ACTIVE routing table, asked first with room for `room` routes and,
// when the kernel has more (ENOSPC), again with room for all of them.
int ReadActiveRoutes(int fd, std::vector<v4l2_subdev_route>& routes, uint32_t room);

// Replaces the ACTIVE routing table (an empty table clears it).
int WriteActiveRoutes(int fd, std::vector<v4l2_subdev_route> routes);

// Sets the ACTIVE format of (pad, stream); `format` becomes what the
// sub-device took.
int SetActivePadFormat(int fd, uint32_t pad, uint32_t stream, v4l2_mbus_framefmt& format);

}  // namespace ox::media
