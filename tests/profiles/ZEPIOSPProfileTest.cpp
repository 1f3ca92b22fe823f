// Where a QBI camera's on-sensor profile is found: after the boot-data
// content the version-3 header describes, in whichever half of the
// boot-data EEPROM that is, and refused where the EEPROM ends.
#include <gtest/gtest.h>

#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "common/ByteOrder.h"
#include "platform/Platform.h"
#include "profiles/ZEPIOSPProfile.h"
#include "support/LogCapture.h"
#include "support/QbiBusCamera.h"
#include "virtual/Board.h"

namespace {

using qbi_test::BusCamera;
using qbi_test::kEeprom;
using qbi_test::Transfer;

// Each test starts from a 131072-byte boot-data EEPROM of zeros whose header byte 0 says version
// 3.
class ZEPIOSPProfileTest : public testing::Test {
 protected:
  void SetUp() override {
    ox::platform::Install(ox::virt::LoadDefaultBoard(ox::virt::BoardOptions{}));
    camera.eeprom.assign(0x20000, 0);
    camera.eeprom[0] = 3;
  }

  // A header whose content ends at `offset`, and a record there with the
  // flag `flag`, a width and a right checksum.
  void PlaceRecord(uint32_t offset, uint8_t flag) {
    // Content starts at 0x0100 (bytes 1–2), and its length is chosen so it ends at `offset`. For
    // example, offset 0x8000 gives length 0x7F00.
    ox::StoreLittle16(&camera.eeprom[1], 0x0100);
    StoreLength(offset - 0x0100);
    std::vector<uint8_t> record(80, 0);
    record[0] = flag;
    ox::StoreLittle16(&record[3], 1280);
    // The checksum is the 16-bit sum of bytes 0–77. For flag 0x21 with width 1280 (bytes 0x00,
    // 0x05), that is 0x21 + 0x05 = 0x26.
    ox::StoreLittle16(&record[78], static_cast<uint16_t>(
                                       std::accumulate(record.begin(), record.begin() + 78, 0)));
    std::copy(record.begin(), record.end(), camera.eeprom.begin() + offset);
  }

  // The header's ContentLength, little-endian.
  void StoreLength(uint32_t length) {
    // The length is 32 bits, little-endian, at bytes 117–120, written as two 16-bit halves.
    ox::StoreLittle16(&camera.eeprom[117], static_cast<uint16_t>(length));
    ox::StoreLittle16(&camera.eeprom[119], static_cast<uint16_t>(length >> 16));
  }

  BusCamera camera;
  ZEPIOSPProfile profile{camera, kEeprom};
  LogCapture log;
};

TEST_F(ZEPIOSPProfileTest, RecordIsFoundInEitherHalf) {
  struct Case {
    uint32_t offset;
    std::vector<Transfer> reads;
  };
  // Each expected read names the half (0x54 for the lower 64 KiB, 0x55 for the upper), the offset
  // within that half and the byte count. A record crossing 0x10000 is read in two pieces.
  const Case cases[] = {
      {0x8000, {{0x54, 0x8000, 80}}},
      {0x10000, {{0x55, 0x0000, 80}}},  // content 0x0100 + 0xFF00
      {0x10100, {{0x55, 0x0100, 80}}},
      {0xFFFF, {{0x54, 0xFFFF, 1}, {0x55, 0x0000, 79}}},  // across the halves
      {0xFFF0, {{0x54, 0xFFF0, 16}, {0x55, 0x0000, 64}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.offset);
    PlaceRecord(c.offset, 0x21);
    // Earlier records stay in the EEPROM, but the header now points only at this one, and only
    // this lookup's reads are compared.
    camera.reads.clear();
    std::unique_ptr<OxSensorProfile> record;
    ASSERT_EQ(profile.GetOSPProfilePrivate(record), 0) << log.Text();
    ASSERT_TRUE(record);
    EXPECT_EQ(ox::LoadLittle16(&record->bytes[3]), 1280);
    EXPECT_EQ(camera.reads, c.reads);
    OX_OSP_PROFILE_FLAG flag{};
    ASSERT_EQ(profile.GetOSPProfileFlag(flag), 0);
    EXPECT_EQ(flag, 0x21);
    std::string text;
    ASSERT_EQ(profile.GetOSPProfileConfig(text), 0);
    EXPECT_NE(text.find(R"("Width":1280)"), std::string::npos) << text;
  }
  // Every placed record carried a right checksum, so no mismatch may have been logged.
  EXPECT_FALSE(log.Contains("checksum mismatch"));
}

TEST_F(ZEPIOSPProfileTest, RecordOutsideTheEepromIsRefused) {
  // Content ending at 0x1FFB1 puts the 80-byte record's end at 0x20001, one byte past the EEPROM.
  // 0x100 + 0xFFFFFFFF wraps to 0xFF in 32 bits and must still be refused.
  for (const uint32_t length : {0x1FFB1U - 0x100, 0xFFFFFFFFU}) {
    SCOPED_TRACE(length);
    ox::StoreLittle16(&camera.eeprom[1], 0x0100);
    StoreLength(length);
    camera.reads.clear();
    std::unique_ptr<OxSensorProfile> record;
    EXPECT_EQ(profile.GetOSPProfilePrivate(record), -1);
    EXPECT_FALSE(record);
    // A failed lookup leaves each output as the caller passed it.
    OX_OSP_PROFILE_FLAG flag = static_cast<OX_OSP_PROFILE_FLAG>(7);
    EXPECT_EQ(profile.GetOSPProfileFlag(flag), -1);
    EXPECT_EQ(flag, 7);
    std::string text = "unchanged";
    EXPECT_EQ(profile.GetOSPProfileConfig(text), -1);
    EXPECT_EQ(text, "unchanged");
    // The bounds check happens before any record read.
    EXPECT_TRUE(camera.reads.empty());
    EXPECT_TRUE(log.Contains("lies outside the 131072-byte boot-data EEPROM"));
  }
}

TEST_F(ZEPIOSPProfileTest, FailuresAreReportedWithTheirMessages) {
  PlaceRecord(0x9000, 1);
  struct Case {
    const char* what;
    uint8_t headerVersion;
    bool headerUnreadable;
    int failTransfer;
    const char* message;
  };
  const Case cases[] = {
      {"header version 2", 2, false, 0, "OSP profile only support header v3 or higher."},
      {"header unreadable", 3, true, 0, "Get bootdata header fail"},
      {"record unreadable", 3, false, 1, "Get profile check Failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    camera.eeprom[0] = c.headerVersion;
    camera.headerUnreadable = c.headerUnreadable;
    // This makes the transfer `failTransfer` steps after those already done fail; 0 fails none.
    camera.failTransfer = c.failTransfer ? camera.transfers + c.failTransfer : 0;
    log.Clear();
    std::unique_ptr<OxSensorProfile> record;
    EXPECT_EQ(profile.GetOSPProfilePrivate(record), -1);
    EXPECT_TRUE(log.Contains(c.message)) << log.Text();
  }
  // A wrong checksum is only a warning, in the QBI wording.
  camera.eeprom[0] = 3;
  camera.headerUnreadable = false;
  camera.failTransfer = 0;
  // Flipping one bit of the stored checksum makes it wrong while the record stays readable. The
  // lookup still returns 0.
  camera.eeprom[0x9000 + 78] ^= 1;
  std::unique_ptr<OxSensorProfile> record;
  EXPECT_EQ(profile.GetOSPProfilePrivate(record), 0);
  EXPECT_TRUE(log.Contains("] [")) << log.Text();
  EXPECT_TRUE(log.Contains("profile checksum mismatch, [0x"));
}

}  // namespace
