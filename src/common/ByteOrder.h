// Loading and storing numbers in a fixed byte order, whatever the host's:
// module registers are big-endian words, stored images little-endian.
#pragma once

#include <cstdint>

namespace ox {

inline uint16_t LoadBig16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[0] << 8 | bytes[1]);
}

inline uint32_t LoadBig32(const uint8_t* bytes) {
  return static_cast<uint32_t>(LoadBig16(bytes)) << 16 | LoadBig16(bytes + 2);
}

inline void StoreBig16(uint8_t* bytes, uint16_t value) {
  bytes[0] = static_cast<uint8_t>(value >> 8);
  bytes[1] = static_cast<uint8_t>(value & 0xFF);
}

// `value` big-endian in its low `length` bytes (1 to 4), as register
// addresses travel on the bus.
inline void StoreBig(uint8_t* bytes, uint32_t value, unsigned length) {
  for (unsigned i = 0; i < length; ++i) {
    bytes[i] = static_cast<uint8_t>(value >> (8 * (length - 1 - i)));
  }
}

inline uint16_t LoadLittle16(const uint8_t* bytes) {
  return static_cast<uint16_t>(bytes[1] << 8 | bytes[0]);
}

inline uint32_t LoadLittle32(const uint8_t* bytes) {
  return static_cast<uint32_t>(LoadLittle16(bytes + 2)) << 16 | LoadLittle16(bytes);
}

inline void StoreLittle16(uint8_t* bytes, uint16_t value) {
  bytes[0] = static_cast<uint8_t>(value & 0xFF);
  bytes[1] = static_cast<uint8_t>(value >> 8);
}

}  // namespace ox
