// The 20-byte header that opens a family-S module firmware image: version,
// then address and length of the control and boot-data sections
// (little-endian). The boot-data section starts with an OxHeaderV3.
#pragma once

#include <cstdint>

#pragma pack(push, 1)
struct FirmwareHeader {
  uint8_t version[4];  // printed in file order as a.b.c.d
  uint32_t controlAddr;
  uint32_t controlLen;
  uint32_t bootdataAddr;
  uint32_t bootdataLen;
};
#pragma pack(pop)

static_assert(sizeof(FirmwareHeader) == 20, "FirmwareHeader is 20 stored bytes");
