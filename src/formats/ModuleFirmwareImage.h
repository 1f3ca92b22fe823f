// A family-S module firmware image: the FirmwareHeader, the control and
// boot-data sections it describes, then two optional sections, each a
// little-endian flash address and length followed by its data: product
// information, then calibration. Where each section's data sit in the file
// is worked out here once; the loaders only copy bytes from there.
#pragma once

#include <cstddef>
#include <cstdint>

#include "common/Span.h"
#include "formats/FirmwareHeader.h"

namespace ox::formats {

// The TI and NXP microcontrollers keep their product information at these
// flash addresses, which is how an image tells which part it was built for.
inline constexpr uint32_t kTiProductInfoAddr = 0x1FC00;
inline constexpr uint32_t kNxpProductInfoAddr = 0x3FC00;

// One section: where it goes in flash, how long it is, where its data start
// in the file. An absent optional section has address and length 0.
struct ModuleImageSection {
  uint32_t address = 0;
  uint32_t length = 0;
  size_t fileOffset = 0;
};

struct ModuleFirmwareImage {
  FirmwareHeader header;
  ModuleImageSection control;
  ModuleImageSection bootdata;
  ModuleImageSection productInfo;
  ModuleImageSection calibration;
};

enum class ModuleImageFault {
  None,
  ShorterThanHeader,   // fewer than 20 bytes
  SectionsPastEnd,     // control or boot-data section reaches past the file
  ProductInfoPastEnd,  // product-information data reach past the file
  CalibrationPastEnd,  // calibration data reach past the file
};

// A line that names the fault for a person ("" for None).
const char* DescribeModuleImageFault(ModuleImageFault fault);

// Parses `bytes`; on a fault `image` is left untouched. A file that ends
// before an optional section's address and length has no such section; one
// that holds them has to hold the section's data too.
ModuleImageFault ParseModuleFirmwareImage(ByteSpan bytes, ModuleFirmwareImage& image);

enum class ModuleImageKind { Ti, Nxp, Unsupported };

// The part the image was built for, from its product-information address:
// none or 0x1FC00 is TI, 0x3FC00 NXP, anything else neither.
ModuleImageKind KindOfModuleImage(const ModuleFirmwareImage& image);

}  // namespace ox::formats
