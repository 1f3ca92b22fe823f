/*
 * Loads a module firmware image from a file, parses its section layout and records which part it
 * targets, or builds an image holding a calibration block alone. Section then picks one section's
 * placement from that layout.
 */
#include "firmware/module/ModuleImage.h"

#include <utility>

#include "firmware/ImageFile.h"
#include "log/OxLogger.h"

namespace ox::firmware {

namespace {

// Any kind other than Ti or Nxp maps to unsupported.
OX_MCU_TYPE McuTypeOf(formats::ModuleImageKind kind) {
  switch (kind) {
    case formats::ModuleImageKind::Ti: return OX_MCU_TYPE_TI;
    case formats::ModuleImageKind::Nxp: return OX_MCU_TYPE_NXP;
    case formats::ModuleImageKind::Unsupported: break;
  }
  return OX_MCU_TYPE_UNSUPPORTED;
}

}  // namespace

formats::ModuleImageSection ModuleImage::Section(OX_FLASH_FW_TYPE type) const {
  switch (type) {
    case OX_FLASH_FW_TYPE_CALIBRATION: return layout.calibration;
    case OX_FLASH_FW_TYPE_PRODUCT_INFO: return layout.productInfo;
    default: return {};
  }
}

bool LoadModuleImage(const std::string& path, ModuleImage& image) {
  // Emptied first, so a failed load leaves nothing of an earlier image.
  image = ModuleImage{};
  std::vector<uint8_t> bytes;
  if (!ReadImageFile(path, bytes)) {
    OX_ERROR("Cannot open firmware image {}.", path);
    return false;
  }
  formats::ModuleFirmwareImage layout;
  const formats::ModuleImageFault fault = formats::ParseModuleFirmwareImage(bytes, layout);
  if (fault != formats::ModuleImageFault::None) {
    OX_ERROR("Firmware image {} is refused: {}.", path, formats::DescribeModuleImageFault(fault));
    return false;
  }
  // Bytes and layout are stored only once parsing succeeds.
  image.bytes = std::move(bytes);
  image.layout = layout;
  image.kind = McuTypeOf(formats::KindOfModuleImage(layout));
  return true;
}

ModuleImage CalibrationBlockImage(std::vector<uint8_t> block, uint32_t address) {
  ModuleImage image;
  // Only the calibration section is set, and the other sections stay empty.
  image.layout.calibration = {address, static_cast<uint32_t>(block.size()), 0};
  image.bytes = std::move(block);
  return image;
}

}  // namespace ox::firmware
