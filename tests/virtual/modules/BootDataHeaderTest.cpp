/*
 * Checks the byte layout that BuildBootDataHeader produces from HeaderSettings and the fuse bytes.
 * A version-3 header is 125 bytes: the product name in a 64-byte field at 21, the fuse bytes at
 * 5..20, little-endian numbers from 101 on, and two checksums. The fixed checksum at 101 sums
 * bytes 0..100, and the total at 123 sums bytes 0..122, which includes the stored fixed checksum.
 * Both are byte sums taken modulo 65535. Settings can force the fixed checksum or make the header
 * fully erased, and version 2 builds a 144-byte header.
 */
#include "virtual/modules/BootDataHeader.h"

#include <gtest/gtest.h>

#include <numeric>

namespace ox::virt {
namespace {

const std::array<uint8_t, 16> kFuse{0xA0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 0xAF};

// Reads a little-endian 16-bit word; bytes {0x12, 0x03} at offset give 0x0312, and offset + 1 must
// be inside the vector.
uint16_t Little(const std::vector<uint8_t>& bytes, size_t offset) {
  return static_cast<uint16_t>(bytes[offset] | bytes[offset + 1] << 8);
}

TEST(BootDataHeader, Version3LayoutAndChecksums) {
  HeaderSettings settings;
  // Seventy characters overrun the 64-byte field, so the test sees both the cut and the zero after
  // it.
  settings.productName = std::string(70, 'Q');
  settings.vendorFirmwareVersion = 0x0312;
  settings.customNumber = 0x0007;
  settings.contentLength = 0x00012345;
  const std::vector<uint8_t> header = BuildBootDataHeader(settings, kFuse);
  ASSERT_EQ(header.size(), 125u);
  EXPECT_EQ(header[0], 3);
  EXPECT_EQ(std::string(header.begin() + 21, header.begin() + 85), std::string(64, 'Q'));
  EXPECT_EQ(header[85], 0) << "the name is cut at its field";
  EXPECT_EQ((std::vector<uint8_t>(header.begin() + 5, header.begin() + 21)),
            (std::vector<uint8_t>(kFuse.begin(), kFuse.end())));
  EXPECT_EQ(Little(header, 105), 0x0312);
  EXPECT_EQ(Little(header, 107), 0x0007);
  EXPECT_EQ((std::vector<uint8_t>(header.begin() + 117, header.begin() + 121)),
            (std::vector<uint8_t>{0x45, 0x23, 0x01, 0x00}));
  // With at most 101 × 255 = 25755, the sum stays below the modulus here, and the mod only mirrors
  // the builder.
  const unsigned fixed = std::accumulate(header.begin(), header.begin() + 101, 0u) % 65535;
  EXPECT_EQ(Little(header, 101), fixed);
  const unsigned total = std::accumulate(header.begin(), header.begin() + 123, 0u) % 65535;
  EXPECT_EQ(Little(header, 123), total) << "covers the stored fixed checksum";
}

TEST(BootDataHeader, ChecksumsAreTakenModulo65535) {
  const std::vector<uint8_t> bytes(257, 0xFF);  // 257 x 255 = 65535
  // The modulus is 65535, not 65536: a sum of exactly 65535 wraps to 0 here, where a 16-bit
  // truncation would keep 0xFFFF.
  EXPECT_EQ(HeaderSum(bytes.data(), bytes.size()), 0);
  EXPECT_EQ(HeaderSum(bytes.data(), 1), 0xFF);
}

TEST(BootDataHeader, OverridesModelDamagedOrErasedHeaders) {
  HeaderSettings settings;
  settings.fixChecksum = 0xFFFF;
  std::vector<uint8_t> header = BuildBootDataHeader(settings, kFuse);
  EXPECT_EQ(Little(header, 101), 0xFFFF);
  // The total is summed over the forced 0xFFFF, not over the real fixed checksum.
  EXPECT_EQ(Little(header, 123), std::accumulate(header.begin(), header.begin() + 123, 0u) % 65535);

  settings.erased = true;
  // Erased wins over every other setting and gives 144 bytes, although the default version-3
  // header is 125.
  EXPECT_EQ(BuildBootDataHeader(settings, kFuse), std::vector<uint8_t>(144, 0xFF));
}

TEST(BootDataHeader, Version2CarriesItsFirmwareVersion) {
  HeaderSettings settings;
  settings.version = 2;
  settings.v2FirmwareVersion = {1, 2, 3};
  const std::vector<uint8_t> header = BuildBootDataHeader(settings, kFuse);
  // The three firmware version bytes are not contiguous: one at 67, two at 132 and 133.
  ASSERT_EQ(header.size(), 144u);
  EXPECT_EQ(header[0], 2);
  EXPECT_EQ(header[67], 1);
  EXPECT_EQ(header[132], 2);
  EXPECT_EQ(header[133], 3);
}

}  // namespace
}  // namespace ox::virt
