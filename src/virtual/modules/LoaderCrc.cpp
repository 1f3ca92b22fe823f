/*
 * Table-driven reflected CRC-32; the table is built once, on first use, by eight shift-and-xor
 * rounds per index.
 */
#include "virtual/modules/LoaderCrc.h"

#include <array>

namespace ox::virt {
namespace {

std::array<uint32_t, 256> MakeTable() {
  std::array<uint32_t, 256> table{};
  for (uint32_t i = 0; i < table.size(); ++i) {
    uint32_t value = i;
    for (int bit = 0; bit < 8; ++bit) value = value & 1 ? (value >> 1) ^ 0xEDB88320u : value >> 1;
    table[i] = value;
  }
  return table;
}

}  // namespace

uint32_t LoaderCrc(const uint8_t* bytes, size_t count, uint32_t crc) {
  static const std::array<uint32_t, 256> table = MakeTable();
  // Each byte picks a table entry by the low byte of crc xor byte.
  for (size_t i = 0; i < count; ++i) crc = table[(crc ^ bytes[i]) & 0xFF] ^ (crc >> 8);
  return crc;
}

}  // namespace ox::virt
