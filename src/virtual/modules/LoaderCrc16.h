// The CRC-16 of the NXP module's ROM bootstrap loader: polynomial 0x1021,
// initial value 0, not reflected, no final inversion. The loader checks
// every framing packet with it (over the packet's first four bytes and its
// payload) and seals what it sends with it.
#pragma once

#include <cstddef>
#include <cstdint>

namespace ox::virt {

// `crc` continues an earlier run; a run starts at 0.
uint16_t LoaderCrc16(const uint8_t* bytes, size_t count, uint16_t crc = 0);

}  // namespace ox::virt
