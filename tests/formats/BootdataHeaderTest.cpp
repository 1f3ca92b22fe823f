// Checksums and firmware version text of the boot-data header records.
#include "formats/BootdataHeader.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

using ox::formats::BytesOf;
using ox::formats::HeaderV2FirmwareVersion;
using ox::formats::HeaderV3FirmwareVersion;
using ox::formats::HeaderV3FixChecksum;
using ox::formats::HeaderV3TotalChecksum;
using ox::formats::UpdateHeaderV3Checksums;

TEST(BootdataHeader, ChecksumsSumTheirSectionsModulo65535) {
  OxHeaderV3 header{};
  std::memset(&header, 0xFF, sizeof header);  // erased flash
  // 101 bytes of 0xFF: 25755; 123 bytes with the new fixed checksum in
  // place of two of them.
  UpdateHeaderV3Checksums(header);
  EXPECT_EQ(uint16_t{header.FixChecksum}, 25755);  // copies: the field is packed
  const uint32_t total = 101 * 0xFF + (25755 & 0xFF) + (25755 >> 8) + 20 * 0xFF;
  EXPECT_EQ(uint16_t{header.TotalChecksum}, total % 65535);
  EXPECT_EQ(BytesOf(header)[101], 25755 & 0xFF);  // stored little-endian
  EXPECT_EQ(BytesOf(header)[102], 25755 >> 8);
}

TEST(BootdataHeader, FixedChecksumLeavesTheRestOut) {
  OxHeaderV3 header{};
  header.HeaderVersion = 3;
  header.LensID[15] = 7;      // byte 100: still inside
  header.HQFWVersion[0] = 9;  // byte 103: outside
  EXPECT_EQ(HeaderV3FixChecksum(header), 10);
  EXPECT_EQ(HeaderV3TotalChecksum(header), 19);
}

TEST(BootdataHeader, FirmwareVersionText) {
  OxHeaderV3 v3{};
  v3.HQFWVersion[0] = 1;
  v3.HQFWVersion[1] = 2;
  v3.VendorFWVersion = 3;
  v3.CustomNumber = 0;
  EXPECT_EQ(HeaderV3FirmwareVersion(v3), "01.02.03.00");
  v3.VendorFWVersion = 1234;
  EXPECT_EQ(HeaderV3FirmwareVersion(v3), "01.02.1234.00");

  OxHeaderV2 v2{};
  v2.FirmwareVersion1 = 1;
  v2.FirmwareVersion2 = 2;
  v2.FirmwareVersion3 = 30;
  EXPECT_EQ(HeaderV2FirmwareVersion(v2), "01.02.30");
  EXPECT_EQ(BytesOf(v2)[67], 1);
  EXPECT_EQ(BytesOf(v2)[132], 2);
  EXPECT_EQ(BytesOf(v2)[133], 30);
}

}  // namespace
