// Finding a boot-data header in the bytes of an image: a bare boot-data
// image, or a module firmware image whose FirmwareHeader says how long the
// control section before the boot data is, whatever that length says.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "formats/BootdataHeader.h"
#include "formats/ByteReader.h"
#include "formats/FirmwareHeader.h"

namespace {

using ox::formats::BytesOf;
using ox::formats::FindHeaderV2;
using ox::formats::FindHeaderV3;
using ox::formats::HeaderV2Found;
using ox::formats::HeaderV3Found;

void PutLe32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[offset + i] = static_cast<uint8_t>(value >> (8 * i));
}

// A module firmware image: FirmwareHeader (version 1.2.3.4, addresses and
// lengths distinct), `controlLen` bytes of control section, then `bootdata`.
// The stored control length may claim more than there is.
std::vector<uint8_t> FirmwareImage(uint32_t storedControlLen, size_t controlLen,
                                   const std::vector<uint8_t>& bootdata) {
  std::vector<uint8_t> image(20 + controlLen, 0x5A);
  for (uint8_t i = 0; i < 4; ++i) image[i] = i + 1;
  PutLe32(image, 4, 0x08001000);
  PutLe32(image, 8, storedControlLen);
  PutLe32(image, 12, 0x0801F000);
  PutLe32(image, 16, static_cast<uint32_t>(bootdata.size()));
  image.insert(image.end(), bootdata.begin(), bootdata.end());
  return image;
}

std::vector<uint8_t> Header(uint8_t version, size_t size, uint8_t fill) {
  std::vector<uint8_t> bytes(size, fill);
  bytes[0] = version;
  return bytes;
}

TEST(BootdataHeaderSearch, FirmwareHeaderFieldsAreLittleEndian) {
  const std::vector<uint8_t> image = FirmwareImage(0x1234, 0, {});
  ox::formats::ByteReader reader(image);
  ox::formats::FirmwareHeader header;
  ASSERT_TRUE(ox::formats::ReadFirmwareHeader(reader, header));
  EXPECT_EQ(header.version, (std::array<uint8_t, 4>{1, 2, 3, 4}));
  EXPECT_EQ(header.controlAddr, 0x08001000u);
  EXPECT_EQ(header.controlLen, 0x1234u);
  EXPECT_EQ(header.bootdataAddr, 0x0801F000u);
  EXPECT_EQ(header.bootdataLen, 0u);
  EXPECT_EQ(reader.Position(), 20u);

  ox::formats::ByteReader shortReader(ox::ByteSpan(image.data(), 19));
  EXPECT_FALSE(ox::formats::ReadFirmwareHeader(shortReader, header));
  EXPECT_EQ(shortReader.Position(), 0u);
}

TEST(BootdataHeaderSearch, HeaderInFirmwareImageIsTheBootdataSectionsFirstBytes) {
  const std::vector<uint8_t> bootdata = Header(3, 125, 0xB0);
  const auto search = FindHeaderV3(FirmwareImage(0x1234, 0x1234, bootdata));
  ASSERT_EQ(search.found, HeaderV3Found::InFirmwareImage);
  EXPECT_EQ(std::memcmp(&search.header, bootdata.data(), 125), 0);
  EXPECT_EQ(search.firmwareHeader.controlLen, 0x1234u);
}

TEST(BootdataHeaderSearch, ControlSectionLengthsThatLeaveNoWholeHeader) {
  struct Case {
    const char* name;
    uint32_t storedControlLen;
    size_t controlLen;
    size_t bootdataBytes;
    HeaderV3Found found;
  };
  const Case cases[] = {
      {"header ends with the image", 16, 16, 125, HeaderV3Found::InFirmwareImage},
      {"one byte missing", 16, 16, 124, HeaderV3Found::BootdataTooShort},
      {"control section past the end", 0x10000, 200, 125, HeaderV3Found::BootdataTooShort},
      // Lengths near the top of the range must not wrap the offset round.
      {"largest length", 0xFFFFFFFF, 200, 125, HeaderV3Found::BootdataTooShort},
      {"wraps to the image start", 0xFFFFFFEC, 200, 125, HeaderV3Found::BootdataTooShort},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> bootdata(Header(3, c.bootdataBytes, 0xB0));
    const auto search = FindHeaderV3(FirmwareImage(c.storedControlLen, c.controlLen, bootdata));
    EXPECT_EQ(search.found, c.found) << c.name;
  }
}

TEST(BootdataHeaderSearch, BareImagesAndOtherVersions) {
  const std::vector<uint8_t> bareV3 = Header(3, 300, 0xA0);
  const auto v3 = FindHeaderV3(bareV3);
  EXPECT_EQ(v3.found, HeaderV3Found::InBareImage);
  EXPECT_EQ(std::memcmp(&v3.header, bareV3.data(), 125), 0);

  // A version-2 header inside a firmware image is not taken for one.
  EXPECT_EQ(FindHeaderV3(FirmwareImage(0, 0, Header(2, 125, 0xB0))).found,
            HeaderV3Found::OtherVersionInFirmwareImage);
  EXPECT_EQ(FindHeaderV3(Header(3, 124, 0xA0)).found, HeaderV3Found::ImageTooShort);

  const std::vector<uint8_t> bareV2 = Header(2, 144, 0xC0);
  const auto v2 = FindHeaderV2(bareV2);
  EXPECT_EQ(v2.found, HeaderV2Found::InBareImage);
  EXPECT_EQ(std::memcmp(&v2.header, bareV2.data(), 144), 0);
  EXPECT_EQ(FindHeaderV2(Header(3, 144, 0xC0)).found, HeaderV2Found::OtherVersion);
  EXPECT_EQ(FindHeaderV2(Header(2, 143, 0xC0)).found, HeaderV2Found::ImageTooShort);
  EXPECT_EQ(BytesOf(FindHeaderV2({}).header)[0], 0);  // zeros when there is none
}

}  // namespace
