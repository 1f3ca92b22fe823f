// The firmware image of an FX3 USB bridge ("CY" images), numbers
// little-endian:
//
//   0  "CY"   2  image control (bit 0 set: no executable code; bits 1-3: the
//   I2C EEPROM size code)   3  image type (0xB0: firmware with checksum)
//   4  sections: length in 32-bit words, load address, the words
//   then 0 (4 bytes), the entry address, the checksum: the 32-bit
//   wrap-around sum of every data word of every section.
//
// The header test is what the downloads ask of a file before they use it;
// the layout walk finds every section inside the image and the terminator
// after them, so that nothing of an image that runs past its end reaches a
// device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "common/Span.h"

namespace ox::formats {

inline constexpr size_t kFx3MaxImageSize = 0x80000;
inline constexpr uint8_t kFx3ImageType = 0xB0;

enum class Fx3HeaderFault { None, NoSignature, NotExecutable, NotChecksummed };

// The header of the first four bytes; `eepromSize` gets the size code's
// EEPROM size (1024 to 131072 bytes) whenever the signature and control
// byte pass.
Fx3HeaderFault ReadFx3Header(ByteSpan bytes, uint32_t& eepromSize);

struct Fx3Section {
  uint32_t address = 0;
  ByteSpan data;  // 4 × its word count bytes, inside the image
};

struct Fx3Layout {
  std::vector<Fx3Section> sections;
  uint32_t entry = 0;
  uint32_t storedChecksum = 0;
  uint32_t computedChecksum = 0;  // of the sections' words
  size_t end = 0;                 // just past the checksum
};

// Walks the sections from offset 4; false when a section or the terminator
// does not fit in `bytes` (a length that would run past the end, however
// large). The checksum is not judged here.
bool ReadFx3Layout(ByteSpan bytes, Fx3Layout& layout);

// The 32-bit wrap-around sum of the little-endian words of `words`
// (whose size is a multiple of 4).
uint32_t Fx3Checksum(ByteSpan words);

}  // namespace ox::formats
