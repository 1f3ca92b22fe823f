// The driver's own control list of a camera, as `oxcam controls` prints it
// after the SDK's properties: in the layout of `v4l2-ctl --list-ctrls-menus`
// for people, and as the "driver_controls" array in JSON.
#pragma once

#include <orvanesdk/OxDriverControls.h>

#include <string>
#include <vector>

#include "Output.h"

namespace oxcam {

// The key of a control named by its driver, as v4l2-ctl makes it: lower
// case, every run of other characters one underscore ("White Balance,
// Automatic" is white_balance_automatic).
std::string DriverControlKey(const std::string& name);

void PrintDriverControls(const std::vector<OxDriverControl>& controls);
// "driver_controls": [...] into the object the writer is in.
void WriteDriverControls(JsonDocument::Writer& writer,
                         const std::vector<OxDriverControl>& controls);

}  // namespace oxcam
