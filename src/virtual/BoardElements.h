// GStreamer elements on the virtual board. The board's own source
// ("oxvirtualsrc") stands in for the platform's capture sources. The board
// registers it with GStreamer in the process that loaded the board, not as
// a plugin file in GStreamer's search path: the source streams the nodes of
// that process's board, which no other program has.
#pragma once

#include <string>

#include "platform/Platform.h"

namespace ox::virt {

// gst_element_factory_make, with the board's source for "v4l2src" and, on
// Raspberry Pi boards, for "libcamerasrc", streaming the nodes of `board`.
// Returns a floating reference or nullptr.
GstElement* MakeBoardElement(const std::string& factory, const std::string& name,
                             platform::Platform& board);

}  // namespace ox::virt
