/*
 * Bitwise, most significant bit first: each byte enters the top of the register, and 0x1021 is
 * folded in whenever a set bit shifts out.
 */
#include "virtual/modules/LoaderCrc16.h"

namespace ox::virt {

uint16_t LoaderCrc16(const uint8_t* bytes, size_t count, uint16_t crc) {
  for (size_t i = 0; i < count; ++i) {
    crc = static_cast<uint16_t>(crc ^ bytes[i] << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<uint16_t>(crc & 0x8000 ? crc << 1 ^ 0x1021 : crc << 1);
    }
  }
  return crc;
}

}  // namespace ox::virt
