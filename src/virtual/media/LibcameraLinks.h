// What libcamera's pipeline handler does to the media graph when it opens a
// camera: it enables the data links from the sensor to the capture node it
// streams from, as a client of /dev/mediaN (topology, then link set-up).
#pragma once

#include <string>

namespace ox::virt {

class VirtualPlatform;

// Enables, on the board's media device that has the sensor entity named
// "<driver> <client>" (client: the I2C client's "B-00AA"), one data link at
// each step from the sensor downstream, taking a link to a capture node
// where there is one, until a capture node is reached. False when no
// media device has the sensor or a link cannot be enabled.
bool EnableSensorLinks(VirtualPlatform& board, const std::string& client);

}  // namespace ox::virt
