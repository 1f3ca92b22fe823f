/*
 * Parses a family-S module image front to back with one ByteReader. It reads the header, then the
 * control and boot-data sections whose lengths the header gives, then up to two optional sections
 * that carry their own address and length. Each section takes the reader's position as its file
 * offset before its data are stepped over. The result is copied out only when the whole walk
 * succeeds.
 */
#include "formats/ModuleFirmwareImage.h"

#include "formats/ByteReader.h"

namespace ox::formats {

namespace {

// Reads an optional section's address and length, then steps over its
// data. False when the address and length are there but the data are not.
bool ReadOptionalSection(ByteReader& reader, ModuleImageSection& section) {
  // Fewer than 8 bytes left means there is no address and length, so the section stays all zero.
  // That is not a fault.
  if (reader.Remaining() < 8) return true;  // absent
  ModuleImageSection read;
  if (!reader.ReadLe32(read.address) || !reader.ReadLe32(read.length)) return false;
  // Taken after the 8 bytes of address and length, so fileOffset points at the data.
  read.fileOffset = reader.Position();
  if (!reader.Skip(read.length)) return false;
  section = read;
  return true;
}

}  // namespace

const char* DescribeModuleImageFault(ModuleImageFault fault) {
  switch (fault) {
    case ModuleImageFault::None: return "";
    case ModuleImageFault::ShorterThanHeader: return "image is shorter than its 20-byte header";
    case ModuleImageFault::SectionsPastEnd:
      return "control and boot-data sections reach past the end of the image";
    case ModuleImageFault::ProductInfoPastEnd:
      return "product-information section reaches past the end of the image";
    case ModuleImageFault::CalibrationPastEnd:
      return "calibration section reaches past the end of the image";
  }
  return "";
}

ModuleImageFault ParseModuleFirmwareImage(ByteSpan bytes, ModuleFirmwareImage& image) {
  ByteReader reader(bytes);
  ModuleFirmwareImage parsed;
  if (!ReadFirmwareHeader(reader, parsed.header)) return ModuleImageFault::ShorterThanHeader;
  const FirmwareHeader& header = parsed.header;
  parsed.control = {header.controlAddr, header.controlLen, reader.Position()};
  if (!reader.Skip(header.controlLen)) return ModuleImageFault::SectionsPastEnd;
  parsed.bootdata = {header.bootdataAddr, header.bootdataLen, reader.Position()};
  if (!reader.Skip(header.bootdataLen)) return ModuleImageFault::SectionsPastEnd;
  if (!ReadOptionalSection(reader, parsed.productInfo)) return ModuleImageFault::ProductInfoPastEnd;
  // Calibration follows product information; without that, there is none.
  if (parsed.productInfo.fileOffset != 0 && !ReadOptionalSection(reader, parsed.calibration)) {
    return ModuleImageFault::CalibrationPastEnd;
  }
  image = parsed;
  return ModuleImageFault::None;
}

ModuleImageKind KindOfModuleImage(const ModuleFirmwareImage& image) {
  switch (image.productInfo.address) {
    // Address 0 is also what an absent section holds, so an image without product information
    // counts as TI.
    case 0:
    case kTiProductInfoAddr: return ModuleImageKind::Ti;
    case kNxpProductInfoAddr: return ModuleImageKind::Nxp;
    default: return ModuleImageKind::Unsupported;
  }
}

}  // namespace ox::formats
