/*
 * Checksums are plain byte sums over fixed prefixes of the stored record, and multi-byte fields
 * are read with little-endian loads at their offsets.
 */
#include "firmware/OxBootdataHeader.h"

#include <fmt/format.h>

#include <cstddef>

#include "common/ByteOrder.h"

namespace {

constexpr size_t kFixedSectionEnd = 101;  // FixChecksum follows the fixed section
constexpr size_t kTotalSectionEnd = 123;  // TotalChecksum follows everything else

uint16_t SumModulo65535(const void* record, size_t count) {
  const auto* bytes = static_cast<const uint8_t*>(record);
  uint32_t sum = 0;
  for (size_t i = 0; i < count; ++i) sum += bytes[i];
  // Modulo 0xFFFF keeps the result between 0 and 65534, so a computed checksum never equals the
  // never-written mark.
  return static_cast<uint16_t>(sum % 0xFFFF);
}

const uint8_t* BytesOf(const OxHeaderV3& header) {
  return reinterpret_cast<const uint8_t*>(&header);
}

}  // namespace

uint16_t HeaderV3FixChecksum(const OxHeaderV3& header) {
  return SumModulo65535(&header, kFixedSectionEnd);
}

uint16_t HeaderV3TotalChecksum(const OxHeaderV3& header) {
  return SumModulo65535(&header, kTotalSectionEnd);
}

void UpdateHeaderV3Checksums(OxHeaderV3& header) {
  auto* bytes = reinterpret_cast<uint8_t*>(&header);
  // Order matters: the total's range covers the fixed checksum's bytes, so storing it second would
  // sum a stale value.
  ox::StoreLittle16(bytes + offsetof(OxHeaderV3, FixChecksum), HeaderV3FixChecksum(header));
  ox::StoreLittle16(bytes + offsetof(OxHeaderV3, TotalChecksum), HeaderV3TotalChecksum(header));
}

std::string HeaderV2FirmwareVersion(const OxHeaderV2& header) {
  return fmt::format("{:02}.{:02}.{:02}", header.FirmwareVersion1, header.FirmwareVersion2,
                     header.FirmwareVersion3);
}

std::string HeaderV3FirmwareVersion(const OxHeaderV3& header) {
  const uint8_t* bytes = BytesOf(header);
  // {:02} pads to two digits but never cuts, so a vendor version of 300 prints as 300.
  return fmt::format("{:02}.{:02}.{:02}.{:02}", header.HQFWVersion[0], header.HQFWVersion[1],
                     ox::LoadLittle16(bytes + offsetof(OxHeaderV3, VendorFWVersion)),
                     ox::LoadLittle16(bytes + offsetof(OxHeaderV3, CustomNumber)));
}
