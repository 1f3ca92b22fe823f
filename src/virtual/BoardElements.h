// GStreamer elements on the virtual board. The board's own elements stand in
// for the platform elements that stream and convert its cameras' frames:
// "oxvirtualsrc" for "v4l2src" everywhere and for "libcamerasrc" on a
// Raspberry Pi; on a Jetson "oxvirtualnvcamerasrc" for "nvv4l2camerasrc" and
// "oxvirtualnvvidconv" for "nvvidconv"; on an Intel IPU6 board
// "oxvirtualicamerasrc" for "icamerasrc". A platform element of another kind
// of board cannot be made, as on a machine without it. The board registers
// its elements with GStreamer in the process that loaded the board, not as a
// plugin file in GStreamer's search path: they stream the nodes of that
// process's board, which no other program has.
#pragma once

#include <string>

#include "platform/Platform.h"

namespace ox::virt {

// gst_element_factory_make, with the board's elements in place of the
// platform's, streaming the nodes of `board`. Returns a floating reference
// or nullptr.
GstElement* MakeBoardElement(const std::string& factory, const std::string& name,
                             platform::Platform& board);

}  // namespace ox::virt
