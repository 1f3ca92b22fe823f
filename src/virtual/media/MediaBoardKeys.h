// The "media-devices" key of a board file: the board's media controllers,
// their entities, pads, links and routes. The keys are described in
// docs/virtual-board.md.
#pragma once

#include <yaml-cpp/yaml.h>

#include <string>
#include <vector>

#include "virtual/media/MediaGraphDescription.h"

namespace ox::virt {

// Throws BoardFileError on an unknown key, a bad value, or a graph that
// does not hold together (a link to an entity or pad that does not exist,
// a route from a source pad, a name or id given twice).
std::vector<MediaDeviceDescription> ReadMediaDevices(const YAML::Node& node,
                                                     const std::string& where);

}  // namespace ox::virt
