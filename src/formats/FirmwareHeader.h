// The 20-byte header that opens a family-S module firmware image: version,
// then address and length of the control and boot-data sections, each a
// little-endian 32-bit number. The control section follows the header; the
// boot-data section, which starts with an OxHeaderV3, follows the control
// section.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "formats/ByteReader.h"

namespace ox::formats {

inline constexpr size_t kFirmwareHeaderSize = 20;

struct FirmwareHeader {
  std::array<uint8_t, 4> version{};  // printed in stored order as a.b.c.d
  uint32_t controlAddr = 0;
  uint32_t controlLen = 0;
  uint32_t bootdataAddr = 0;
  uint32_t bootdataLen = 0;
};

// Reads the header at the reader's position; false, with `header` and the
// reader untouched, when fewer than 20 bytes are left.
bool ReadFirmwareHeader(ByteReader& reader, FirmwareHeader& header);

}  // namespace ox::formats
