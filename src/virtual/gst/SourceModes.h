// The modes oxvirtualsrc offers: those its video node lists, read the way
// any V4L2 client reads them (VIDIOC_ENUM_FMT, VIDIOC_ENUM_FRAMESIZES and
// VIDIOC_ENUM_FRAMEINTERVALS on the board), and their caps.
#pragma once

#include <gst/gst.h>

#include <cstdint>
#include <vector>

#include "platform/Platform.h"

namespace ox::virt {

struct SourceMode {
  uint32_t fourcc = 0;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t rateNumerator = 0;  // frames per second as a fraction
  uint32_t rateDenominator = 1;
};

// The node's capture buffer type as v4l2src takes it from VIDIOC_QUERYCAP:
// multi-planar when the node says so, else single-planar; 0 for a node
// that does not capture video.
uint32_t CaptureBufferType(platform::Platform& board, int fd);

// Every discrete mode of the node open as `fd` on `board`, in the driver's
// order. Empty when the node is not a video capture node.
std::vector<SourceMode> ReadSourceModes(platform::Platform& board, int fd);

// The caps of one mode; nullptr for a pixel format GStreamer has no caps for.
GstCaps* CapsOfMode(const SourceMode& mode);

// Raw video of any format and JPEG, of any size and rate: what a V4L2
// source offers before a node is open.
GstCaps* AllModeCaps();

}  // namespace ox::virt
