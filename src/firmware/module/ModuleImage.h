// The bytes a module flash operation writes and where each section of them
// goes: a family-S firmware image read from a file, or a calibration block
// built from a record. The front end owns it; the loaders read it.
#pragma once

#include <orvanesdk/OxMakerTypes.h>

#include <cstdint>
#include <string>
#include <vector>

#include "formats/ModuleFirmwareImage.h"

namespace ox::firmware {

struct ModuleImage {
  std::vector<uint8_t> bytes;
  formats::ModuleFirmwareImage layout;
  OX_MCU_TYPE kind = OX_MCU_TYPE_UNKNOWN;  // the part the image was built for

  // The section of `type`; an empty one (address and length 0) for any
  // type without its own section here.
  formats::ModuleImageSection Section(OX_FLASH_FW_TYPE type) const;
};

// Reads and parses the image at `path`. False, logged with the reason and
// `image` emptied, for a file that cannot be read or an image whose sections
// do not fit in it; an image of a part this SDK does not know is loaded
// with kind OX_MCU_TYPE_UNSUPPORTED.
bool LoadModuleImage(const std::string& path, ModuleImage& image);

// A calibration block to be written at `address`, alone.
ModuleImage CalibrationBlockImage(std::vector<uint8_t> block, uint32_t address);

}  // namespace ox::firmware
