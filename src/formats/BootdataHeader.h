// Boot-data headers: the records are their stored bytes; the rules here are
// their checksums, the firmware version text they carry, and where a header
// lies in an image file.
#pragma once

#include <orvanesdk/OxHeaders.h>

#include <cstdint>
#include <string>
#include <type_traits>

#include "common/Span.h"
#include "formats/FirmwareHeader.h"

namespace ox::formats {

inline constexpr uint8_t kHeaderV2Version = 2;
inline constexpr uint8_t kHeaderV3Version = 3;

// A FixChecksum with this value marks a header that was never written
// (erased flash); its fuse ID is not to be trusted.
inline constexpr uint16_t kHeaderNeverWritten = 0xFFFF;

// The stored bytes of a header record, which are the record itself.
template <typename Header>
Span<uint8_t> BytesOf(Header& header) {
  static_assert(std::is_trivially_copyable_v<Header>, "a header record is its stored bytes");
  return Span<uint8_t>(reinterpret_cast<uint8_t*>(&header), sizeof header);
}
template <typename Header>
ByteSpan BytesOf(const Header& header) {
  static_assert(std::is_trivially_copyable_v<Header>, "a header record is its stored bytes");
  return ByteSpan(reinterpret_cast<const uint8_t*>(&header), sizeof header);
}

// Sum of the bytes 0 to 100 (the fixed section), modulo 65535.
uint16_t HeaderV3FixChecksum(const OxHeaderV3& header);
// Sum of the bytes 0 to 122, modulo 65535.
uint16_t HeaderV3TotalChecksum(const OxHeaderV3& header);
// Stores the fixed checksum, then the total checksum over the new fixed one.
void UpdateHeaderV3Checksums(OxHeaderV3& header);

// "01.02.03": the version bytes at offsets 67, 132 and 133.
std::string HeaderV2FirmwareVersion(const OxHeaderV2& header);
// "01.05.12.00": HQ major, HQ minor, vendor version, customer number.
std::string HeaderV3FirmwareVersion(const OxHeaderV3& header);

// Where the search for a version-3 header in an image ended. A bare
// boot-data image starts with the header; a module firmware image starts
// with a FirmwareHeader, and the header opens its boot-data section, right
// after the control section.
enum class HeaderV3Found {
  InBareImage,
  // Shorter than a header, so neither form.
  ImageTooShort,
  // Not a bare image, and the control section leaves no whole header after it.
  BootdataTooShort,
  // Not a bare image, and the header after the control section has another
  // version.
  OtherVersionInFirmwareImage,
  InFirmwareImage,
};

struct HeaderV3Search {
  HeaderV3Found found = HeaderV3Found::ImageTooShort;
  // The last whole header read: the start of the image, then the start of
  // the boot-data section. Zeros when there was none.
  OxHeaderV3 header{};
  // Read whenever the search went on to the firmware-image form.
  FirmwareHeader firmwareHeader;
};

HeaderV3Search FindHeaderV3(ByteSpan image);

// A version-2 header only ever starts a bare boot-data image.
enum class HeaderV2Found { InBareImage, ImageTooShort, OtherVersion };

struct HeaderV2Search {
  HeaderV2Found found = HeaderV2Found::ImageTooShort;
  OxHeaderV2 header{};  // the first bytes of the image; zeros when too short
};

HeaderV2Search FindHeaderV2(ByteSpan image);

}  // namespace ox::formats
