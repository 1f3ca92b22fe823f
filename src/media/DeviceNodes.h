// The character devices of /dev by their device numbers, as the media graph
// names an entity's node: a device reached through a symbolic link directly
// in /dev goes by the link's target.
#pragma once

#include <functional>
#include <string>

namespace ox::media {

// Calls `found(name, major, minor)` for each character device of /dev in
// directory order (a link's target name for a link), until it returns true.
// False, after saying why on standard error, when /dev cannot be listed.
bool ScanDeviceNodes(
    const std::function<bool(const std::string& name, unsigned major, unsigned minor)>& found);

}  // namespace ox::media
