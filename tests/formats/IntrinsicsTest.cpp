// The module's stored intrinsics and the calibration block sealed by its
// MD5, against bytes worked out independently (Python's struct and hashlib).
#include "formats/Intrinsics.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

#include "formats/Md5.h"

namespace {

using ox::formats::BuildCalibrationBlock;

// Each field holds a distinct value, with negative and fractional floats among them, so a swapped,
// truncated or misordered field changes the encoded bytes.
OxIntrinsics SampleRecord() {
  OxIntrinsics record{};
  record.width = 1920;
  record.height = 1200;
  record.focalLengthX = 1000.5F;
  record.focalLengthY = 1001.25F;
  record.principalPointX = 960.0F;
  record.principalPointY = 600.0F;
  record.radialK1 = -0.125F;
  record.radialK2 = 0.0625F;
  record.radialK3 = 0.0F;
  record.tangentialP1 = 0.001F;
  record.tangentialP2 = -0.002F;
  return record;
}

std::string Hex(const uint8_t* bytes, size_t count) {
  std::string text;
  for (size_t i = 0; i < count; ++i) text += fmt::format("{:02x}", bytes[i]);
  return text;
}

TEST(Intrinsics, StoredBigEndianBitForBitAndSealedWithTheDigestOfTheFirst1008Bytes) {
  const std::vector<uint8_t> block = BuildCalibrationBlock(SampleRecord());
  // The 1024 bytes are the record and its 0xFF filler in the first 1008, then the 16-byte MD5
  // digest of those 1008 bytes.
  ASSERT_EQ(block.size(), 1024U);
  // 40 bytes matches two 16-bit sizes followed by nine 4-byte floats.
  EXPECT_EQ(Hex(block.data(), 40),
            "078004b0447a2000447a50004470000044160000be0000003d800000000000003a83126fbb03126f");
  // ASSERT stops at the first index between the record and the digest that is not 0xFF, and
  // reports that index.
  for (size_t i = 40; i < 1008; ++i) ASSERT_EQ(block[i], 0xFF) << i;
  EXPECT_EQ(Hex(block.data() + 1008, 16), "0a863963a949c3b824d8a655efe6eda1");
}

TEST(Intrinsics, DecodingGivesBackEveryFieldBitForBit) {
  OxIntrinsics record = SampleRecord();
  // A NaN with a payload survives only when the bits are moved, not the value.
  const uint32_t nanBits = 0x7FC01234;
  // memcpy places the exact bit pattern in radialK3 without going through a float conversion.
  std::memcpy(&record.radialK3, &nanBits, sizeof nanBits);
  OxIntrinsics decoded{};
  // valid is preset to a value the record does not hold, so the check below shows decoding leaves
  // it as it was.
  decoded.valid = 7;
  ox::formats::DecodeIntrinsics(ox::formats::EncodeIntrinsics(record), decoded);
  EXPECT_EQ(decoded.valid, 7);  // not stored
  // With valid copied across, memcmp compares the structs byte for byte; == on the floats would
  // fail on the NaN, which never compares equal.
  decoded.valid = record.valid;
  EXPECT_EQ(std::memcmp(&decoded, &record, sizeof record), 0);
}

TEST(Intrinsics, WidthAndHeightMustFitTheModulesSixteenBits) {
  OxIntrinsics record = SampleRecord();
  EXPECT_TRUE(ox::formats::IntrinsicsFitModule(record));
  // -1 and 65536 lie just outside 0..65535, and the largest int32_t lies far outside it.
  for (const int32_t value : {-1, 65536, std::numeric_limits<int32_t>::max()}) {
    record.width = value;
    EXPECT_FALSE(ox::formats::IntrinsicsFitModule(record)) << value;
    // Each value is tried on width, then on height, with the other field left valid and both
    // restored afterwards.
    record.width = 1920;
    record.height = value;
    EXPECT_FALSE(ox::formats::IntrinsicsFitModule(record)) << value;
    record.height = 1200;
  }
}

TEST(Md5, KnownDigests) {
  const std::string abc = "abc";
  // The digests of "abc" and of empty input are the standard MD5 values; the empty span checks
  // zero-length input.
  const auto digest =
      ox::formats::ComputeMd5({reinterpret_cast<const uint8_t*>(abc.data()), abc.size()});
  EXPECT_EQ(Hex(digest.data(), digest.size()), "900150983cd24fb0d6963f7d28e17f72");
  const auto empty = ox::formats::ComputeMd5({});
  EXPECT_EQ(Hex(empty.data(), empty.size()), "d41d8cd98f00b204e9800998ecf8427e");
}

}  // namespace
