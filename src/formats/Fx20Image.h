// The combined image of an FX20 camera: an FPGA bitstream and the FX20's
// firmware in one file, each in a section of its own behind a 64-byte main
// header, the file closed by a CRC of everything before it. All numbers are
// little-endian and every CRC is the FX20 image variant (CrcKind::Fx20Image32).
//
//   0  magic "02XF"        4  version 0x0100   6  contents (bit 0 FPGA, bit 1 FX20)
//   8  total size          12 FPGA offset, 16 length   20 FX20 offset, 24 length
//   28 CRC of bytes 0-27   32 device family (16)       48 build date (16)
//
// A section is a 32-byte header (magic, data size, data CRC, start address,
// transfer size, 1, name) and the data, padded with 0xFF to a multiple of
// 4096 bytes; the FPGA section comes first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "common/Span.h"

namespace ox::formats {

inline constexpr uint32_t kFx20ImageMagic = 0x46583230;
inline constexpr uint16_t kFx20ImageVersion = 0x0100;
inline constexpr size_t kFx20ImageHeaderSize = 64;
inline constexpr size_t kFx20SectionHeaderSize = 32;
inline constexpr size_t kFx20ImageCrcSize = 4;
inline constexpr size_t kFx20SectionAlignment = 4096;
// What the device takes: the flash behind the FX20 and the FX20's RAM.
inline constexpr uint32_t kFx20MaxFpgaSize = 0x1000000;
inline constexpr uint32_t kFx20MaxFirmwareSize = 0x80000;

enum class Fx20Part { Fpga, Firmware };

// What a section of each part carries in its header.
struct Fx20PartTraits {
  const char* label;  // "FPGA", "FX20": the part in messages
  uint32_t magic;
  uint32_t startAddress;
  uint16_t transferSize;
  const char* name;  // stored in the section header
  uint32_t maxSize;
};
const Fx20PartTraits& Fx20TraitsOf(Fx20Part part);

struct Fx20Section {
  bool present = false;  // its contents bit is set
  // From the main header.
  uint32_t offset = 0;
  uint32_t length = 0;
  // From the section header, when it lies inside the image.
  bool headerRead = false;
  uint32_t magic = 0;
  uint32_t dataSize = 0;
  uint32_t dataCrc = 0;
  uint32_t startAddress = 0;
  uint16_t transferSize = 0;
  uint16_t flags = 0;
  std::string name;
  // The data and its CRC, when the data lies inside the section.
  bool dataRead = false;
  ByteSpan data;
  uint32_t computedCrc = 0;
};

struct Fx20Image {
  uint32_t magic = 0;
  uint16_t version = 0;
  uint8_t contents = 0;
  uint32_t totalSize = 0;
  uint32_t headerCrc = 0;
  uint32_t computedHeaderCrc = 0;
  std::string deviceFamily;
  std::string buildDate;
  uint32_t imageCrc = 0;
  uint32_t computedImageCrc = 0;
  Fx20Section fpga;
  Fx20Section firmware;

  Fx20Section& SectionOf(Fx20Part part) { return part == Fx20Part::Fpga ? fpga : firmware; }
  const Fx20Section& SectionOf(Fx20Part part) const {
    return part == Fx20Part::Fpga ? fpga : firmware;
  }
};

enum class Fx20ImageFaultKind {
  None,
  TooSmall,  // shorter than the main header and the closing CRC
  BadMagic,
  HeaderCrc,
  ImageCrc,
  SizeMismatch,    // the total size field is not the file's size
  NoSection,       // neither contents bit is set
  SectionOutside,  // a section overlaps the main header or runs past the closing CRC
  SectionMagic,    // a section header of another part, or none
  DataOutside,     // the data size runs past the section's length
  DataTooLarge,    // more than the device takes
  DataCrc,
};

struct Fx20ImageFault {
  Fx20ImageFaultKind kind = Fx20ImageFaultKind::None;
  Fx20Part part = Fx20Part::Fpga;  // for the section faults
};

// Reads everything the bytes hold, going on past CRC mismatches so that a
// damaged image can still be shown, and stopping only where the layout makes
// no sense. Returns the first fault in the order a loader checks: size,
// magic, header CRC, image CRC, then the size field and each section (FPGA
// first): its place, header, data extent, size and data CRC.
Fx20ImageFault ReadFx20Image(ByteSpan bytes, Fx20Image& image);

// "Header CRC mismatch", "FX20 data CRC mismatch" and the like.
std::string Fx20ImageFaultText(const Fx20ImageFault& fault);
// A mismatched CRC, as opposed to a layout that is not an image.
bool IsCrcFault(const Fx20ImageFault& fault);

// Bytes of 0xFF that pad `size` bytes to the next multiple of 4096.
uint32_t Fx20PaddingSize(uint32_t size);

struct Fx20ImageContent {
  const std::vector<uint8_t>* fpga = nullptr;      // null when absent
  const std::vector<uint8_t>* firmware = nullptr;  // null when absent
  std::string deviceFamily;                        // at most 15 characters are kept
  std::string buildDate;                           // at most 11 characters are kept
};

// The combined image of `content`; the parts must not exceed their
// maximum sizes.
std::vector<uint8_t> WriteFx20Image(const Fx20ImageContent& content);

}  // namespace ox::formats
