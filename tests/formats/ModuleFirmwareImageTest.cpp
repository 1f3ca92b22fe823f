// Family-S module firmware images: where each section's data sit, which
// optional sections a file holds, and the images refused before anything
// reads their sections.
#include "formats/ModuleFirmwareImage.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using ox::formats::ModuleFirmwareImage;
using ox::formats::ModuleImageFault;
using ox::formats::ModuleImageKind;

// Appends value least significant byte first, the order in which the image's words are stored.
void PutLe32(std::vector<uint8_t>& bytes, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(value >> shift));
}

// Header (version 24.7.1.2, control 0x0000/`control`, boot data
// 0x8000/`bootdata`), the two sections' bytes, then the optional parts as
// given (address, length, `dataBytes` bytes of data).
struct Optional {
  uint32_t address;
  uint32_t length;
  uint32_t dataBytes;
};
std::vector<uint8_t> Image(uint32_t control, uint32_t bootdata, std::vector<Optional> optional,
                           size_t cut = 0) {
  // Four version bytes, then four little-endian words: control address 0, control length,
  // boot-data address 0x8000, boot-data length, making a 20-byte header.
  std::vector<uint8_t> bytes{24, 7, 1, 2};
  PutLe32(bytes, 0);
  PutLe32(bytes, control);
  PutLe32(bytes, 0x8000);
  PutLe32(bytes, bootdata);
  // The fill bytes 0xC0, 0xB0 and 0xD0 keep control, boot-data and optional-part data apart.
  bytes.insert(bytes.end(), control, 0xC0);
  bytes.insert(bytes.end(), bootdata, 0xB0);
  for (const Optional& part : optional) {
    PutLe32(bytes, part.address);
    PutLe32(bytes, part.length);
    bytes.insert(bytes.end(), part.dataBytes, 0xD0);
  }
  // cut drops that many bytes off the end to build truncated images; with the default 0 the image
  // is whole.
  bytes.resize(bytes.size() - cut);
  return bytes;
}

TEST(ModuleFirmwareImage, SectionsAreFoundWhereTheFileKeepsThem) {
  const auto bytes = Image(0x100, 0x80, {{0x1FC00, 0x20, 0x20}, {0x1F800, 0x400, 0x400}});
  ModuleFirmwareImage image;
  ASSERT_EQ(ox::formats::ParseModuleFirmwareImage(bytes, image), ModuleImageFault::None);
  EXPECT_EQ(image.header.version[0], 24);
  // Control data start right after the 20-byte header, and boot data follow at 20 + 0x100.
  EXPECT_EQ(image.control.fileOffset, 20U);
  EXPECT_EQ(image.control.length, 0x100U);
  EXPECT_EQ(image.bootdata.address, 0x8000U);
  EXPECT_EQ(image.bootdata.fileOffset, 20U + 0x100);
  // P + 8 and C + 8: past each part's address and length words.
  EXPECT_EQ(image.productInfo.fileOffset, 20U + 0x180 + 8);
  EXPECT_EQ(image.productInfo.address, 0x1FC00U);
  // Header, both sections (0x180), the product part's two words and its 0x20 bytes, then
  // calibration's own two words: 20 + 0x180 + 8 + 0x20 + 8 = 0x1C4.
  EXPECT_EQ(image.calibration.fileOffset, 20U + 0x180 + 8 + 0x20 + 8);
  EXPECT_EQ(image.calibration.length, 0x400U);
  // Product information at 0x1FC00 makes this a Ti image.
  EXPECT_EQ(ox::formats::KindOfModuleImage(image), ModuleImageKind::Ti);
}

TEST(ModuleFirmwareImage, OptionalPartsAreAbsentWhenTheFileEndsBeforeTheirWords) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    bool productInfo;
    bool calibration;
  };
  // A part whose address and length words are cut, to seven bytes here or to six for calibration,
  // counts as absent rather than as a fault.
  const Case cases[] = {
      {"no optional part", Image(0x10, 0x10, {}), false, false},
      {"seven bytes after boot data", Image(0x10, 0x10, {{0x1FC00, 0, 0}}, 1), false, false},
      {"product information only", Image(0x10, 0x10, {{0x1FC00, 4, 4}}), true, false},
      {"calibration words cut", Image(0x10, 0x10, {{0x1FC00, 4, 4}, {0x1F800, 0, 0}}, 2), true,
       false},
  };
  for (const Case& c : cases) {
    ModuleFirmwareImage image;
    ASSERT_EQ(ox::formats::ParseModuleFirmwareImage(c.bytes, image), ModuleImageFault::None)
        << c.name;
    // A part counts as present when its address is nonzero.
    EXPECT_EQ(image.productInfo.address != 0, c.productInfo) << c.name;
    EXPECT_EQ(image.calibration.address != 0, c.calibration) << c.name;
  }
}

// Boot-data length 0xFFFFFFC0: with the control length 0x40 it wraps to 0
// in 32 bits.
std::vector<uint8_t> WrappingLengths() {
  std::vector<uint8_t> bytes = Image(0x40, 0, {});
  // Bytes 16 to 19 are the boot-data length word, rewritten little-endian; 0x40 + 0xFFFFFFC0 =
  // 0x100000000, which is 0 in 32 bits, though the file holds just 0x40 section bytes.
  bytes[16] = 0xC0, bytes[17] = 0xFF, bytes[18] = 0xFF, bytes[19] = 0xFF;
  return bytes;
}

TEST(ModuleFirmwareImage, ImagesWhoseSectionsReachPastTheEndAreRefused) {
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    ModuleImageFault fault;
  };
  // Each case is short of what its header or words claim: the empty and 19-byte files lack the
  // 20-byte header, and the cut parts hold one data byte fewer than their length.
  const Case cases[] = {
      {"empty", {}, ModuleImageFault::ShorterThanHeader},
      {"19 bytes", Image(0, 0, {}, 1), ModuleImageFault::ShorterThanHeader},
      {"control cut", Image(0x40, 0, {}, 1), ModuleImageFault::SectionsPastEnd},
      {"boot data cut", Image(0x40, 0x40, {}, 1), ModuleImageFault::SectionsPastEnd},
      {"lengths wrap", WrappingLengths(), ModuleImageFault::SectionsPastEnd},
      {"product information cut", Image(0x10, 0x10, {{0x1FC00, 0x20, 0x1F}}),
       ModuleImageFault::ProductInfoPastEnd},
      {"calibration cut", Image(0x10, 0x10, {{0x1FC00, 4, 4}, {0x1F800, 0x400, 0x3FF}}),
       ModuleImageFault::CalibrationPastEnd},
  };
  for (const Case& c : cases) {
    ModuleFirmwareImage image;
    // 77 is a marker: a refused image must leave the output as it was, so no field may be written
    // before the file has passed its checks.
    image.control.length = 77;
    EXPECT_EQ(ox::formats::ParseModuleFirmwareImage(c.bytes, image), c.fault) << c.name;
    EXPECT_EQ(image.control.length, 77U) << c.name;  // untouched
    // Each refused case's fault also has a nonempty description.
    EXPECT_STRNE(ox::formats::DescribeModuleImageFault(c.fault), "") << c.name;
  }
}

TEST(ModuleFirmwareImage, TheProductInformationAddressNamesThePart) {
  // Address 0, meaning no product-information part, is treated as Ti like 0x1FC00; 0x3FC00 gives
  // Nxp, and 0x1F800 is Unsupported.
  const std::pair<uint32_t, ModuleImageKind> cases[] = {
      {0, ModuleImageKind::Ti},
      {0x1FC00, ModuleImageKind::Ti},
      {0x3FC00, ModuleImageKind::Nxp},
      {0x1F800, ModuleImageKind::Unsupported},
  };
  for (const auto& [address, kind] : cases) {
    ModuleFirmwareImage image;
    image.productInfo.address = address;
    EXPECT_EQ(ox::formats::KindOfModuleImage(image), kind) << address;
  }
}

}  // namespace
