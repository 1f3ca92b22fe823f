// FX3 images ("CY" files) made for tests.
#pragma once

#include <cstdint>
#include <vector>

namespace fx3test {

using Bytes = std::vector<uint8_t>;

struct Section {
  uint32_t address;
  Bytes data;  // a multiple of 4 bytes
};

inline void PutLe32(Bytes& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A "CY" image; `checksumError` is added to the stored checksum.
inline Bytes Fx3Image(const std::vector<Section>& sections, uint32_t entry, uint8_t sizeCode = 7,
                      uint32_t checksumError = 0) {
  Bytes image{'C', 'Y', static_cast<uint8_t>(sizeCode << 1), 0xB0};
  uint32_t sum = 0;
  for (const Section& section : sections) {
    PutLe32(image, static_cast<uint32_t>(section.data.size() / 4));
    PutLe32(image, section.address);
    image.insert(image.end(), section.data.begin(), section.data.end());
    for (size_t i = 0; i < section.data.size(); i += 4)
      sum += uint32_t{section.data[i]} | uint32_t{section.data[i + 1]} << 8 |
             uint32_t{section.data[i + 2]} << 16 | uint32_t{section.data[i + 3]} << 24;
  }
  PutLe32(image, 0);
  PutLe32(image, entry);
  PutLe32(image, sum + checksumError);
  return image;
}

inline Bytes Pattern(size_t size, uint8_t seed) {
  Bytes bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = static_cast<uint8_t>(seed + i * 7 + i / 251);
  return bytes;
}

// An image of exactly `size` bytes (24 + a multiple of 4): one section.
inline Bytes ImageOfSize(size_t size, uint8_t sizeCode) {
  return Fx3Image({{0x40003000, Pattern(size - 24, 0x11)}}, 0x40003000, sizeCode);
}

}  // namespace fx3test
