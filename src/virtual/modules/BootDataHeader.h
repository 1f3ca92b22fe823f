// The boot-data header that a module's flash holds in front of the ISP boot
// data: 125 bytes in version 3, 144 bytes in version 2.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "virtual/modules/ModuleSettings.h"

namespace ox::virt {

constexpr size_t kHeaderV3Size = 125;
constexpr size_t kHeaderV2Size = 144;

// The stored bytes of the header the settings describe for a sensor with
// this fuse ID, checksums included (unless the settings override them).
std::vector<uint8_t> BuildBootDataHeader(const HeaderSettings& settings,
                                         const std::array<uint8_t, 16>& fuseId);

// The header checksum: the sum of the bytes modulo 65535.
uint16_t HeaderSum(const uint8_t* bytes, size_t count);

}  // namespace ox::virt
