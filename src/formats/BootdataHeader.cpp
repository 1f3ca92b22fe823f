/*
 * Computes a version-3 header's two checksums over leading byte ranges of the record, formats the
 * version fields as text, and finds a header in an image. The V3 search first treats the image's
 * start as a bare header. Only if that version byte is not 3 does it read a FirmwareHeader, skip
 * the control section and try again there. The V2 search knows the bare form only.
 */
#include "formats/BootdataHeader.h"

#include <fmt/format.h>

#include <cstddef>

#include "common/ByteOrder.h"
#include "formats/ByteReader.h"
#include "formats/Checksum.h"

namespace ox::formats {

namespace {

constexpr size_t kFixedSectionEnd = 101;  // FixChecksum follows the fixed section
constexpr size_t kTotalSectionEnd = 123;  // TotalChecksum follows everything else

uint16_t SumModulo65535(const OxHeaderV3& header, size_t count) {
  const ByteSpan bytes = BytesOf(header).subspan(0, count);
  return static_cast<uint16_t>(ComputeChecksum(ChecksumKind::ByteSumMod65535, bytes));
}

}  // namespace

uint16_t HeaderV3FixChecksum(const OxHeaderV3& header) {
  return SumModulo65535(header, kFixedSectionEnd);
}

uint16_t HeaderV3TotalChecksum(const OxHeaderV3& header) {
  return SumModulo65535(header, kTotalSectionEnd);
}

// The fixed checksum must be stored first: its field lies inside the 123 bytes the total covers,
// so computing the total first would sum the stale value.
void UpdateHeaderV3Checksums(OxHeaderV3& header) {
  uint8_t* bytes = BytesOf(header).data();
  StoreLittle16(bytes + offsetof(OxHeaderV3, FixChecksum), HeaderV3FixChecksum(header));
  StoreLittle16(bytes + offsetof(OxHeaderV3, TotalChecksum), HeaderV3TotalChecksum(header));
}

std::string HeaderV2FirmwareVersion(const OxHeaderV2& header) {
  return fmt::format("{:02}.{:02}.{:02}", header.FirmwareVersion1, header.FirmwareVersion2,
                     header.FirmwareVersion3);
}

std::string HeaderV3FirmwareVersion(const OxHeaderV3& header) {
  // Both 16-bit fields are read from the stored bytes as little-endian, whatever the host's byte
  // order; {:02} only pads, so a vendor version of 300 prints as three digits.
  const uint8_t* bytes = BytesOf(header).data();
  return fmt::format("{:02}.{:02}.{:02}.{:02}", header.HQFWVersion[0], header.HQFWVersion[1],
                     LoadLittle16(bytes + offsetof(OxHeaderV3, VendorFWVersion)),
                     LoadLittle16(bytes + offsetof(OxHeaderV3, CustomNumber)));
}

HeaderV3Search FindHeaderV3(ByteSpan image) {
  HeaderV3Search search;
  ByteReader bare(image);
  if (!bare.ReadBytes(BytesOf(search.header))) {
    search.found = HeaderV3Found::ImageTooShort;
  } else if (search.header.HeaderVersion == kHeaderV3Version) {
    search.found = HeaderV3Found::InBareImage;
  } else {
    // The image holds a whole header, so it holds a FirmwareHeader too.
    ByteReader firmware(image);
    // Skip refuses a controlLen larger than what is left, so any length, however large, ends as
    // BootdataTooShort; on that path search.header keeps the bytes read from the image's start.
    if (!ReadFirmwareHeader(firmware, search.firmwareHeader) ||
        !firmware.Skip(search.firmwareHeader.controlLen) ||
        !firmware.ReadBytes(BytesOf(search.header))) {
      search.found = HeaderV3Found::BootdataTooShort;
    } else {
      search.found = search.header.HeaderVersion == kHeaderV3Version
                         ? HeaderV3Found::InFirmwareImage
                         : HeaderV3Found::OtherVersionInFirmwareImage;
    }
  }
  return search;
}

HeaderV2Search FindHeaderV2(ByteSpan image) {
  HeaderV2Search search;
  ByteReader bare(image);
  if (!bare.ReadBytes(BytesOf(search.header))) {
    search.found = HeaderV2Found::ImageTooShort;
  } else {
    search.found = search.header.HeaderVersion == kHeaderV2Version ? HeaderV2Found::InBareImage
                                                                   : HeaderV2Found::OtherVersion;
  }
  return search;
}

}  // namespace ox::formats
