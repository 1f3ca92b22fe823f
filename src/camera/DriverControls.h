// Reads the whole control list of a V4L2 video node: every control the
// driver offers, its range, flags, menu items and current value.
#pragma once

#include <orvanesdk/OxDriverControls.h>

#include <string>
#include <vector>

namespace ox::camera {

// Opens `devicePath` for the enumeration and closes it after. 0 with the
// controls (none for a node whose driver has no control list), or -1 with
// errno set when the node cannot be opened or the driver fails a query;
// `controls` is replaced only on success.
int ReadDriverControls(const std::string& devicePath, std::vector<OxDriverControl>& controls);

}  // namespace ox::camera
