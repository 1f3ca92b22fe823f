/*
 * Checks the boot-data header searches, the module image parser and the two sensor-name readers
 * against promises that hold for any input. Each target calls one library reader, then aborts
 * through Require when the result contradicts itself: a header reported as found must be a
 * byte-for-byte copy of the input at the offset its case implies, which IsCopyOf compares
 * directly. The checks after each switch depend only on the returned record, so they run for every
 * case, the short-image cases included.
 */
#include "FuzzParsers.h"

#include <cstring>

#include "discovery/mipi/SensorAddress.h"
#include "formats/BootdataHeader.h"
#include "formats/ModuleFirmwareImage.h"

namespace fuzz {

namespace {

using ox::formats::HeaderV2Found;
using ox::formats::HeaderV3Found;

// The record holds exactly the bytes at `offset`.
template <typename Header>
bool IsCopyOf(const Header& header, ox::ByteSpan bytes, size_t offset) {
  // The length test comes first, so a header that would end past the input fails before memcmp
  // reads any byte.
  return offset + sizeof header <= bytes.size() &&
         std::memcmp(&header, bytes.data() + offset, sizeof header) == 0;
}

}  // namespace

void FindHeaderV3(ox::ByteSpan bytes) {
  const ox::formats::HeaderV3Search search = ox::formats::FindHeaderV3(bytes);
  // The header's offset inside a module firmware image, computed in size_t: a controlLen of 100
  // puts it at byte 120.
  const size_t inFirmwareImage = 20 + size_t{search.firmwareHeader.controlLen};
  switch (search.found) {
    case HeaderV3Found::ImageTooShort: Require(bytes.size() < sizeof(OxHeaderV3)); break;
    case HeaderV3Found::InBareImage:
      Require(search.header.HeaderVersion == 3 && IsCopyOf(search.header, bytes, 0));
      break;
    case HeaderV3Found::BootdataTooShort:
      // The header did not fit at that offset: size minus header size being below the offset means
      // offset plus header size runs past the end.
      Require(bytes.size() - sizeof(OxHeaderV3) < inFirmwareImage);
      break;
    case HeaderV3Found::OtherVersionInFirmwareImage:
      // A record of another version still comes from the firmware-image offset, so it is compared
      // at the same place.
      Require(search.header.HeaderVersion != 3 && IsCopyOf(search.header, bytes, inFirmwareImage));
      break;
    case HeaderV3Found::InFirmwareImage:
      Require(search.header.HeaderVersion == 3 && IsCopyOf(search.header, bytes, inFirmwareImage));
      break;
  }
  // The record rules hold for whatever bytes were found.
  Require(ox::formats::HeaderV3FixChecksum(search.header) != ox::formats::kHeaderNeverWritten);
  Require(ox::formats::HeaderV3TotalChecksum(search.header) != ox::formats::kHeaderNeverWritten);
  // The version text has at least 11 characters for any record.
  Require(ox::formats::HeaderV3FirmwareVersion(search.header).size() >= 11);
}

void ParseModuleImage(ox::ByteSpan bytes) {
  ox::formats::ModuleFirmwareImage image;
  // Only an accepted image is checked; any fault returns before a section is looked at.
  if (ox::formats::ParseModuleFirmwareImage(bytes, image) != ox::formats::ModuleImageFault::None) {
    return;
  }
  for (const auto* section :
       {&image.control, &image.bootdata, &image.productInfo, &image.calibration}) {
    // Each section, optional ones included, ends inside the input.
    Require(section->fileOffset + section->length <= bytes.size());
  }
  // A calibration offset of 0 counts as absent; a present one lies after the product information.
  Require(image.calibration.fileOffset == 0 ||
          image.calibration.fileOffset > image.productInfo.fileOffset);
}

void FindHeaderV2(ox::ByteSpan bytes) {
  const ox::formats::HeaderV2Search search = ox::formats::FindHeaderV2(bytes);
  switch (search.found) {
    case HeaderV2Found::ImageTooShort: Require(bytes.size() < sizeof(OxHeaderV2)); break;
    case HeaderV2Found::InBareImage:
      Require(search.header.HeaderVersion == 2 && IsCopyOf(search.header, bytes, 0));
      break;
    // A version-2 search reads other versions only from the start of a bare image.
    case HeaderV2Found::OtherVersion:
      Require(search.header.HeaderVersion != 2 && IsCopyOf(search.header, bytes, 0));
      break;
  }
  // At least 8 characters of version text for any record.
  Require(ox::formats::HeaderV2FirmwareVersion(search.header).size() >= 8);
}

void ReadSensorNames(ox::ByteSpan bytes) {
  const std::string text = AsText(bytes);
  std::string why;
  const auto named = AddressFromSubdevName(text, why);
  // A named result's client name appears in the text; a refusal always fills `why`.
  Require(named ? text.find(named->clientName) != std::string::npos : !why.empty());
  const auto line = AddressFromKernelLine(text);
  for (const auto& found : {named, line}) {
    if (!found) continue;
    // The address fits in 7 bits and the client name is never empty, for both readers.
    Require(found->address <= 0x7F && !found->clientName.empty());
    Require(text.find(found->clientName) != std::string::npos);
  }
}

}  // namespace fuzz
