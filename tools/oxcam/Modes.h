// A camera's video modes, numbered as 'oxcam formats' lists them.
#pragma once

#include <orvanesdk/OxTypes.h>

#include <cstddef>
#include <vector>

#include "Cli.h"
#include "Items.h"

namespace oxcam {

std::vector<OxFormat> ListModes(const OpenCamera& camera);
// Mode `index` as JSON: index, format, width, height, fps.
Items ModeItems(size_t index, const OxFormat& mode);

}  // namespace oxcam
