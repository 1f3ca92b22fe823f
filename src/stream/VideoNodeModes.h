// The video modes of a V4L2 capture node, read as its driver lists them:
// every pixel format, each of its discrete frame sizes, each of their
// discrete frame intervals.
#pragma once

#include <linux/videodev2.h>
#include <orvanesdk/OxTypes.h>

#include <cstdint>
#include <vector>

#include "stream/GstHandles.h"

namespace ox::stream {

struct VideoNodeMode {
  uint32_t pixelFormat = 0;  // V4L2 four-character code
  uint32_t width = 0;
  uint32_t height = 0;
  v4l2_fract interval{};  // the frame period, exactly as the driver gives it
};

// Replaces `modes` with every mode of the node open as `fd`, in the driver's
// order (a range of sizes as its largest; a size of a driver that lists no
// frame intervals at a period of 0) (buffer type by the node's capabilities: multi-planar capture
// when it has it). 0 when each enumeration ended as drivers end them (EINVAL); -1 when the
// capabilities cannot be read or are empty, or a request failed otherwise: reading stops there,
// with the modes read until then in `modes`.
int ReadVideoNodeModes(int fd, std::vector<VideoNodeMode>& modes);

// Whole frames per second of a frame period, rounded down (7.5 fps is 7);
// 0 for a period of 0.
uint16_t WholeFrameRate(const v4l2_fract& interval);

// The entry of the format list that stands for `mode`.
OxFormat ListedFormat(const VideoNodeMode& mode);

// The mode that the format list's entry `format` stands for: the same image
// format and size, and a frame period of the entry's whole frames per
// second. A period of exactly that rate comes first, then the first in the
// driver's order (the entry 7 stands for 7.5 fps where the node has no 7).
// nullptr when the node lists no such mode.
const VideoNodeMode* FindListedMode(const std::vector<VideoNodeMode>& modes,
                                    const OxFormat& format);

// The caps to capture the list's entry `format` with from the node open as
// `fd`: at the exact frame period the node lists for it (the entry 7 of a
// 7.5 fps mode is asked for as 15/2, which the driver takes), or at its
// whole rate when the node lists no such mode.
gst::CapsPtr CapsForListedFormat(int fd, const OxFormat& format);

}  // namespace ox::stream
