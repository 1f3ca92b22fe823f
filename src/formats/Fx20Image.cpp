/*
 * Parses and builds FX20 combined images: a fixed header, an optional FPGA section and an optional
 * firmware section, each a section header followed by its data, and a trailing CRC over everything
 * before it. ReadFx20Image keeps checking after the first fault, so every field and computed CRC
 * it can reach lands in `image`; it returns only that first fault. WriteFx20Image lays the
 * sections out first, then writes the header, then the sections, and last the image CRC, so the
 * stored values match what the reader recomputes.
 */
#include "formats/Fx20Image.h"

#include <algorithm>
#include <cstring>

#include "formats/ByteReader.h"
#include "formats/Crc.h"

namespace ox::formats {

namespace {

// The header CRC covers only bytes 0 to 27 (magic through the firmware section's length); the
// family and date texts after it are covered by the image CRC alone.
constexpr size_t kHeaderCrcOffset = 28;
constexpr size_t kTextFieldSize = 16;
constexpr size_t kSectionNameSize = 12;
constexpr size_t kMaxFamilyLength = 15;
constexpr size_t kMaxDateLength = 11;

constexpr Fx20PartTraits kFpgaTraits{"FPGA", 0x46504741, 0, 2048, "FPGA", kFx20MaxFpgaSize};
constexpr Fx20PartTraits kFirmwareTraits{"FX20", 0x46573230, 0x8000,
                                         512,    "FX20 FW",  kFx20MaxFirmwareSize};
constexpr Fx20Part kParts[] = {Fx20Part::Fpga, Fx20Part::Firmware};

// Bit 0 of the contents byte marks an FPGA section, bit 1 a firmware section.
uint8_t ContentsBit(Fx20Part part) {
  return part == Fx20Part::Fpga ? 1 : 2;
}

uint32_t Crc32(ByteSpan bytes) {
  return ComputeCrc(CrcKind::Fx20Image32, bytes);
}

// Reads the section header and data of `part`; the first fault found in it.
Fx20ImageFaultKind ReadSection(ByteSpan bytes, Fx20Part part, Fx20Section& section) {
  const Fx20PartTraits& traits = Fx20TraitsOf(part);
  // Summed in 64 bits so a huge offset plus length cannot wrap past the check. The subtraction
  // cannot underflow because ReadFx20Image already required room for the header and the CRC. A
  // section must end before the trailing CRC.
  const uint64_t end = uint64_t{section.offset} + section.length;
  if (section.offset < kFx20ImageHeaderSize || section.length < kFx20SectionHeaderSize ||
      end > bytes.size() - kFx20ImageCrcSize) {
    return Fx20ImageFaultKind::SectionOutside;
  }
  ByteReader reader(bytes.subspan(section.offset, section.length));
  // The section lies inside the image, so its header reads whole.
  (void)(reader.ReadLe32(section.magic) && reader.ReadLe32(section.dataSize) &&
         reader.ReadLe32(section.dataCrc) && reader.ReadLe32(section.startAddress) &&
         reader.ReadLe16(section.transferSize) && reader.ReadLe16(section.flags) &&
         reader.ReadFixedString(kSectionNameSize, section.name));
  // Set before the magic check, so a caller can still show the fields of a section whose magic is
  // wrong.
  section.headerRead = true;
  if (section.magic != traits.magic) return Fx20ImageFaultKind::SectionMagic;
  // The reader is limited to the section, so data reaching past the section's own length fails
  // here even when the file goes on.
  if (!reader.ReadView(section.dataSize, section.data)) return Fx20ImageFaultKind::DataOutside;
  section.dataRead = true;
  // Computed before the size and CRC checks, so computedCrc is filled even when the data is too
  // large.
  section.computedCrc = Crc32(section.data);
  if (section.dataSize > traits.maxSize) return Fx20ImageFaultKind::DataTooLarge;
  if (section.computedCrc != section.dataCrc) return Fx20ImageFaultKind::DataCrc;
  return Fx20ImageFaultKind::None;
}

void PutLe16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value) {
  bytes[offset] = static_cast<uint8_t>(value);
  bytes[offset + 1] = static_cast<uint8_t>(value >> 8);
}

void PutLe32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  for (size_t i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// `text`, cut to `keep` characters, zero-padded to `width` bytes.
void PutText(std::vector<uint8_t>& bytes, size_t offset, size_t width, const std::string& text,
             size_t keep) {
  std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(offset), width, uint8_t{0});
  const size_t length = std::min(text.size(), keep);
  std::memcpy(bytes.data() + offset, text.data(), length);
}

}  // namespace

const Fx20PartTraits& Fx20TraitsOf(Fx20Part part) {
  return part == Fx20Part::Fpga ? kFpgaTraits : kFirmwareTraits;
}

Fx20ImageFault ReadFx20Image(ByteSpan bytes, Fx20Image& image) {
  // Reset first so no field from an earlier image survives a failure.
  image = Fx20Image{};
  if (bytes.size() < kFx20ImageHeaderSize + kFx20ImageCrcSize) {
    return {Fx20ImageFaultKind::TooSmall};
  }
  ByteReader reader(bytes);
  uint8_t reserved = 0;
  // The header fits, as checked above.
  (void)(reader.ReadLe32(image.magic) && reader.ReadLe16(image.version) &&
         reader.ReadU8(image.contents) && reader.ReadU8(reserved) &&
         reader.ReadLe32(image.totalSize) && reader.ReadLe32(image.fpga.offset) &&
         reader.ReadLe32(image.fpga.length) && reader.ReadLe32(image.firmware.offset) &&
         reader.ReadLe32(image.firmware.length) && reader.ReadLe32(image.headerCrc) &&
         reader.ReadFixedString(kTextFieldSize, image.deviceFamily) &&
         reader.ReadFixedString(kTextFieldSize, image.buildDate));
  if (image.magic != kFx20ImageMagic) return {Fx20ImageFaultKind::BadMagic};

  // The trailing CRC field covers every byte before it.
  const size_t covered = bytes.size() - kFx20ImageCrcSize;
  ByteReader trailer(bytes.subspan(covered));
  (void)trailer.ReadLe32(image.imageCrc);
  image.computedHeaderCrc = Crc32(bytes.subspan(0, kHeaderCrcOffset));
  image.computedImageCrc = Crc32(bytes.subspan(0, covered));

  // Only the first fault noted is kept. The order is: header CRC, image CRC, size, no section,
  // then the FPGA section's fault, then the firmware section's.
  Fx20ImageFault first;
  const auto note = [&first](Fx20ImageFaultKind kind, Fx20Part part) {
    if (first.kind == Fx20ImageFaultKind::None) first = {kind, part};
  };
  if (image.computedHeaderCrc != image.headerCrc) note(Fx20ImageFaultKind::HeaderCrc, {});
  if (image.computedImageCrc != image.imageCrc) note(Fx20ImageFaultKind::ImageCrc, {});
  if (image.totalSize != bytes.size()) note(Fx20ImageFaultKind::SizeMismatch, {});
  if ((image.contents & 3) == 0) note(Fx20ImageFaultKind::NoSection, {});
  for (const Fx20Part part : kParts) {
    Fx20Section& section = image.SectionOf(part);
    section.present = (image.contents & ContentsBit(part)) != 0;
    // A section the contents byte leaves out is not read, even when its offset and length fields
    // are non-zero.
    if (!section.present) continue;
    const Fx20ImageFaultKind fault = ReadSection(bytes, part, section);
    if (fault != Fx20ImageFaultKind::None) note(fault, part);
  }
  return first;
}

std::string Fx20ImageFaultText(const Fx20ImageFault& fault) {
  const std::string part = Fx20TraitsOf(fault.part).label;
  switch (fault.kind) {
    case Fx20ImageFaultKind::None: return {};
    case Fx20ImageFaultKind::TooSmall: return "Image file too small";
    case Fx20ImageFaultKind::BadMagic: return "Invalid image magic number";
    case Fx20ImageFaultKind::HeaderCrc: return "Header CRC mismatch";
    case Fx20ImageFaultKind::ImageCrc: return "Image CRC mismatch";
    case Fx20ImageFaultKind::SizeMismatch: return "Image size field does not match the file size";
    case Fx20ImageFaultKind::NoSection: return "Image holds no section";
    case Fx20ImageFaultKind::SectionOutside: return part + " section lies outside the image";
    case Fx20ImageFaultKind::SectionMagic: return "Invalid " + part + " section magic number";
    case Fx20ImageFaultKind::DataOutside: return part + " data runs past its section";
    case Fx20ImageFaultKind::DataTooLarge: return part + " data exceeds maximum size";
    case Fx20ImageFaultKind::DataCrc: return part + " data CRC mismatch";
  }
  return {};
}

bool IsCrcFault(const Fx20ImageFault& fault) {
  return fault.kind == Fx20ImageFaultKind::HeaderCrc ||
         fault.kind == Fx20ImageFaultKind::ImageCrc || fault.kind == Fx20ImageFaultKind::DataCrc;
}

// The outer modulo turns an already aligned size into 0 instead of a whole alignment. Were the
// alignment 16, sizes 20 and 32 would give 12 and 0.
uint32_t Fx20PaddingSize(uint32_t size) {
  return (kFx20SectionAlignment - size % kFx20SectionAlignment) % kFx20SectionAlignment;
}

std::vector<uint8_t> WriteFx20Image(const Fx20ImageContent& content) {
  struct Placed {
    Fx20Part part;
    const std::vector<uint8_t>* data;
    uint32_t offset;
    uint32_t length;
  };
  std::vector<Placed> sections;
  // Sections are laid out back to back after the image header, FPGA first, each followed by
  // padding to the alignment.
  uint32_t next = kFx20ImageHeaderSize;
  uint8_t contents = 0;
  for (const Fx20Part part : kParts) {
    const std::vector<uint8_t>* data = part == Fx20Part::Fpga ? content.fpga : content.firmware;
    if (!data) continue;
    const uint32_t length = static_cast<uint32_t>(kFx20SectionHeaderSize + data->size());
    sections.push_back({part, data, next, length});
    next += length + Fx20PaddingSize(length);
    contents |= ContentsBit(part);
  }
  const uint32_t total = next + static_cast<uint32_t>(kFx20ImageCrcSize);
  // Filled with 0xFF, so the padding after each section stays 0xFF.
  std::vector<uint8_t> image(total, 0xFF);

  PutLe32(image, 0, kFx20ImageMagic);
  PutLe16(image, 4, kFx20ImageVersion);
  image[6] = contents;
  image[7] = 0;
  PutLe32(image, 8, total);
  // Zeroes both sections' offset and length fields, so an absent section reads as offset 0, length
  // 0.
  for (size_t field = 12; field < kHeaderCrcOffset; field += 4) PutLe32(image, field, 0);
  for (const Placed& placed : sections) {
    const size_t field = placed.part == Fx20Part::Fpga ? 12 : 20;
    PutLe32(image, field, placed.offset);
    PutLe32(image, field + 4, placed.length);
  }
  // Written only once both sections' fields are set, since the header CRC covers them.
  PutLe32(image, kHeaderCrcOffset, Crc32(ByteSpan(image).subspan(0, kHeaderCrcOffset)));
  // Cut to 15 and 11 characters, so both texts always end with a zero inside their 16-byte fields.
  PutText(image, 32, kTextFieldSize, content.deviceFamily, kMaxFamilyLength);
  PutText(image, 48, kTextFieldSize, content.buildDate, kMaxDateLength);

  for (const Placed& placed : sections) {
    const Fx20PartTraits& traits = Fx20TraitsOf(placed.part);
    const std::vector<uint8_t>& data = *placed.data;
    const size_t at = placed.offset;
    PutLe32(image, at, traits.magic);
    PutLe32(image, at + 4, static_cast<uint32_t>(data.size()));
    PutLe32(image, at + 8, Crc32(data));
    PutLe32(image, at + 12, traits.startAddress);
    PutLe16(image, at + 16, traits.transferSize);
    PutLe16(image, at + 18, 1);
    // A 12-character name fills its field with no zero byte; ReadFixedString then takes all 12
    // bytes.
    PutText(image, at + 20, kSectionNameSize, traits.name, kSectionNameSize);
    std::copy(data.begin(), data.end(), image.begin() + static_cast<std::ptrdiff_t>(at) + 32);
  }
  const size_t covered = total - kFx20ImageCrcSize;
  // Written last, after every other byte including the padding is final, because the image CRC
  // covers them all.
  PutLe32(image, covered, Crc32(ByteSpan(image).subspan(0, covered)));
  return image;
}

}  // namespace ox::formats
