// Rules of the boot-data headers: their checksums and the firmware version
// text they carry.
#pragma once

#include <orvanesdk/OxHeaders.h>

#include <cstdint>
#include <string>

// A FixChecksum with this value marks a header that was never written
// (erased flash); its fuse ID is not to be trusted.
inline constexpr uint16_t kHeaderNeverWritten = 0xFFFF;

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
