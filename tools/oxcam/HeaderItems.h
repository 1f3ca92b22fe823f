// Boot-data headers as items: hexadecimal texts for people, numbers in JSON.
#pragma once

#include <orvanesdk/OxHeaders.h>

#include "Items.h"

namespace oxcam {

Items HeaderItems(const OxHeaderV3& header);
Items HeaderItems(const OxHeaderV2& header);

}  // namespace oxcam
