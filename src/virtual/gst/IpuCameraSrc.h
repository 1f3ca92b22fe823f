// "oxvirtualicamerasrc": the virtual board's stand-in for the "icamerasrc"
// of Intel's IPU6 camera stack. Its property "device-name" is the index of a
// sensor in the stack's sensor configuration (IpuSensorConfig.h); going to
// READY it finds that sensor's capture node and streams it with the board's
// own capture source, "oxvirtualsrc", inside. An index with no sensor, or a
// sensor whose capture node is not on the board, fails the change to READY
// with an element error.
#pragma once

#include <gst/gst.h>

#include "platform/Platform.h"

namespace ox::virt {

inline constexpr const char* kIpuCameraSourceFactory = "oxvirtualicamerasrc";

// Registers "oxvirtualicamerasrc" (and "oxvirtualsrc", which it holds) with
// GStreamer, initialising GStreamer first if needed. Safe to call any number
// of times from any thread; true when the element can be made.
bool RegisterIpuCameraSource();

// Gives `source` the board whose sensor configuration it reads and whose
// nodes it streams; the board outlives the source. False when `source` is
// not an "oxvirtualicamerasrc".
bool SetIpuCameraSourceBoard(GstElement* source, platform::Platform& board);

}  // namespace ox::virt
