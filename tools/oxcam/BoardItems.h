// The board as oxcam info shows it.
#pragma once

#include "Items.h"

namespace oxcam {

// "board": platform, kernel, kernel_6_6_or_later, media_device and
// media_family (the last two null when the board has no capture media
// device the SDK knows).
Item BoardItems();

}  // namespace oxcam
