// "oxvirtualsrc": the live GStreamer source of the virtual board's video
// nodes, standing in for v4l2src. Its property "device" names the node on
// the board it was given (SetSourceBoard); it reads the node's modes as
// v4l2src reads a real node, offers exactly those, and paints a moving test
// picture with a frame counter at the negotiated rate (MJPG modes really
// JPEG-encoded).
//
// Properties:
//   device         the video node, default "/dev/video0"
//   is-live        true (default): frames come at the negotiated rate in real
//                  time; false: as fast as they can be made
//   corrupt-every  flag every Nth frame as corrupted (0, the default: never)
#pragma once

#include <string>

#include "platform/Platform.h"

namespace ox::virt {

inline constexpr const char* kVirtualSourceFactory = "oxvirtualsrc";

// Registers "oxvirtualsrc" with GStreamer, initialising GStreamer first if
// needed. Safe to call any number of times from any thread; true when the
// element can be made.
bool RegisterVirtualSource();

// Gives `source` the board its node is on, as v4l2src has the kernel; the
// board outlives the source. A source made by name has no board until then
// and fails to start. False when `source` is not an "oxvirtualsrc".
bool SetSourceBoard(GstElement* source, platform::Platform& board);

// Makes the sources that stream `device` flag their next `count` frames as
// corrupted, as a camera does whose USB link loses payload data. 0 clears
// what is still pending.
void CorruptFrames(const std::string& device, unsigned count);

}  // namespace ox::virt
