// The scripts the virtual board's bash runs: the libcamera probe
//   GST_DEBUG=0 timeout T gst-launch-1.0 libcamerasrc camera-name=NAME
//       ! fakesink silent=true &>/dev/null
// answered as bash and the real tools would: both output streams discarded,
// the status that of "timeout". A camera libcamera knows (NAME is the
// device-tree node, from "/base/", that an I2C client's of_node leads to)
// gets its sensor's links enabled as libcamera's pipeline handler would
// (media/LibcameraLinks.h) and streams until the time-out, which ends it with
// 124 after T on the board's clock; an unknown camera, or one whose links
// cannot be enabled, makes gst-launch-1.0 fail at once with status 1.
// Any other script is a command this board does not have (127).
#pragma once

#include <string>
#include <vector>

#include "platform/Platform.h"

namespace ox::virt {

class VirtualPlatform;

// `words` is the split command line: "bash", "-c", the script.
platform::CommandResult RunBash(VirtualPlatform& board, const std::vector<std::string>& words);

}  // namespace ox::virt
