// "oxvirtualnvcamerasrc": the virtual board's stand-in for a Jetson's
// "nvv4l2camerasrc". Like that element it streams a V4L2 capture node
// (property "device") into NVMM buffers and offers UYVY only (the camera
// source's caps list no other format). Inside it is the board's own capture
// source, "oxvirtualsrc", followed by a label that moves the frames into
// NVMM caps; the buffers are the capture source's own (DMA-buf memory from
// a media graph's node), which only the board's "nvvidconv" reads.
#pragma once

namespace ox::virt {

inline constexpr const char* kNvCameraSourceFactory = "oxvirtualnvcamerasrc";

// Registers "oxvirtualnvcamerasrc" (and "oxvirtualsrc", which it holds) with
// GStreamer, initialising GStreamer first if needed. Safe to call any number
// of times from any thread; true when the element can be made.
bool RegisterNvCameraSource();

}  // namespace ox::virt
