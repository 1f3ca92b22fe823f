/*
 * Checks the four-byte head of an FX3 image, then walks its sections with a ByteReader from offset
 * 4 to the zero-length terminator. Each section's words are added to the running checksum as it is
 * read, so the caller can compare that sum with the stored one. The layout is built in a local and
 * copied out only when the whole walk succeeds, so `layout` stays as it was on a false return.
 */
#include "formats/Fx3Image.h"

#include "formats/ByteReader.h"

namespace ox::formats {

Fx3HeaderFault ReadFx3Header(ByteSpan bytes, uint32_t& eepromSize) {
  if (bytes.size() < 2 || bytes[0] != 'C' || bytes[1] != 'Y') return Fx3HeaderFault::NoSignature;
  if (bytes.size() < 4) return Fx3HeaderFault::NotChecksummed;
  if (bytes[2] & 0x01) return Fx3HeaderFault::NotExecutable;
  // Bits 1-3 choose a power of two times 1024: code 0 gives 1024 and code 7 gives 1024 << 7 =
  // 131072. It is set before the type byte is tested, so a NotChecksummed result still carries it.
  eepromSize = 1024u << ((bytes[2] >> 1) & 0x07);
  if (bytes[3] != kFx3ImageType) return Fx3HeaderFault::NotChecksummed;
  return Fx3HeaderFault::None;
}

uint32_t Fx3Checksum(ByteSpan words) {
  uint32_t sum = 0;
  for (size_t i = 0; i + 4 <= words.size(); i += 4) {
    sum += uint32_t{words[i]} | uint32_t{words[i + 1]} << 8 | uint32_t{words[i + 2]} << 16 |
           uint32_t{words[i + 3]} << 24;
  }
  return sum;
}

bool ReadFx3Layout(ByteSpan bytes, Fx3Layout& layout) {
  Fx3Layout found;
  ByteReader reader(bytes);
  if (!reader.Skip(4)) return false;
  for (;;) {
    uint32_t words = 0;
    uint32_t address = 0;
    if (!reader.ReadLe32(words) || !reader.ReadLe32(address)) return false;
    if (words == 0) {
      found.entry = address;
      if (!reader.ReadLe32(found.storedChecksum)) return false;
      break;
    }
    // Compared in 64 bits: a word count near 2^32 must not wrap to a
    // length that seems to fit.
    if (uint64_t{words} * 4 > reader.Remaining()) return false;
    Fx3Section section;
    section.address = address;
    if (!reader.ReadView(size_t{words} * 4, section.data)) return false;
    found.computedChecksum += Fx3Checksum(section.data);
    found.sections.push_back(section);
  }
  found.end = reader.Position();
  layout = std::move(found);
  return true;
}

}  // namespace ox::formats
