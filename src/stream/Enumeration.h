// V4L2 enumerations (formats, sizes, intervals, bus codes) step by step.
#pragma once

#include <cstdint>

namespace ox::stream {

// The capture buffer type of the node open as `fd`: multi-planar when its
// driver has it; 0 when the node's capabilities cannot be read or are
// empty.
uint32_t CaptureBufferType(int fd);

// True while the driver answers request `request` with `argument` on `fd`.
// The driver ends an enumeration with EINVAL; any other error is a failure
// of the whole listing, kept in `failure`, and ends every enumeration
// around it too, so that an incomplete list is never taken for the whole
// one.
bool NextEntry(int fd, unsigned long request, void* argument, int& failure);

}  // namespace ox::stream
