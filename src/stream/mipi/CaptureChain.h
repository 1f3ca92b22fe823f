// Pieces the board families' pipeline builders share.
#pragma once

#include <string>

#include "stream/GstHandles.h"

namespace ox::stream::mipi {

// An element made through the platform ("" for no name), owned.
gst::ElementPtr Make(const std::string& factory, const std::string& name);
// A "capsfilter" named `name` that lets `caps` through.
gst::ElementPtr CapsFilter(const std::string& name, const gst::CapsPtr& caps);

}  // namespace ox::stream::mipi
