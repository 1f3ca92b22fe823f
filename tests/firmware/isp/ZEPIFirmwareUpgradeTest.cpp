// The QBI boot-data upgrader over a camera whose bridge bus holds a plain
// two-half EEPROM and a scripted AP1302: the exact transfers of the erase
// and the block writes, the progress, the personalised header, the images
// and faults it refuses, and both ways the product check reads the sensor.
#include <gtest/gtest.h>

#include <array>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "common/ByteOrder.h"
#include "firmware/isp/OxZEPIFirmwareUpgrade.h"
#include "platform/Platform.h"
#include "support/LogCapture.h"
#include "support/QbiBusCamera.h"
#include "support/TempDir.h"
#include "virtual/Board.h"

namespace {

using qbi_test::BusCamera;
using qbi_test::kEeprom;
using qbi_test::Transfer;

class ZEPIFirmwareUpgradeTest : public testing::Test {
 protected:
  void SetUp() override {
    // Virtual time: the upgrader's waits cost nothing.
    ox::platform::Install(ox::virt::LoadDefaultBoard(ox::virt::BoardOptions{}));
  }

  std::string ImageFile(const std::vector<uint8_t>& image) {
    return dir.Write("bootdata.bin", std::string(image.begin(), image.end()));
  }

  // An image of `size` bytes whose first byte is the header version.
  static std::vector<uint8_t> Image(size_t size, uint8_t headerVersion) {
    std::vector<uint8_t> image(size);
    for (size_t i = 0; i < size; ++i) image[i] = static_cast<uint8_t>(i * 13 + 7);
    if (size > 0) image[0] = headerVersion;
    return image;
  }

  static uint16_t Sum(const std::vector<uint8_t>& bytes, size_t count) {
    return static_cast<uint16_t>(std::accumulate(bytes.begin(), bytes.begin() + count, 0U) % 65535);
  }

  BusCamera camera;
  OxZEPIFirmwareUpgrade upgrade{camera, kEeprom};
  TempDir dir;
  LogCapture log;
};

TEST_F(ZEPIFirmwareUpgradeTest, EraseWritesEveryBlockOfBothHalvesInRisingOrder) {
  ASSERT_EQ(upgrade.CleanSensorFW(), 0);
  ASSERT_EQ(camera.writes.size(), 1024U);
  EXPECT_EQ(camera.writes[0], (Transfer{0x54, 0, 128}));
  EXPECT_EQ(camera.writes[511], (Transfer{0x54, 0xFF80, 128}));
  EXPECT_EQ(camera.writes[512], (Transfer{0x55, 0, 128}));
  EXPECT_EQ(camera.writes[1023], (Transfer{0x55, 0xFF80, 128}));
  EXPECT_EQ(camera.eeprom, std::vector<uint8_t>(0x20000, 0xFF));

  camera.failTransfer = camera.transfers + 3;
  EXPECT_EQ(upgrade.CleanSensorFW(), -1);
  EXPECT_EQ(camera.writes.size(), 1024U + 2);  // nothing after the failed one
}

// Blocks, where they go and the progress after each, for images of a
// header version without personalisation.
TEST_F(ZEPIFirmwareUpgradeTest, ImageGoesOutInBlocksWithProgress) {
  struct Case {
    size_t size;
    std::vector<Transfer> lastBlocks;  // the final writes
    std::vector<int> progress;
  };
  const Case cases[] = {
      {200, {{0x54, 0, 128}, {0x54, 128, 72}}, {49, 100}},
      {256, {{0x54, 0, 128}, {0x54, 128, 128}}, {49, 100}},
      {128, {{0x54, 0, 128}}, {100}},
      {0x10080, {{0x54, 0xFF80, 128}, {0x55, 0, 128}}, {}},
      {0x20000, {{0x55, 0xFF00, 128}, {0x55, 0xFF80, 128}}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.size);
    BusCamera bus;
    OxZEPIFirmwareUpgrade upgrader(bus, kEeprom);
    const std::vector<uint8_t> image = Image(c.size, 2);
    std::vector<int> seen;
    ASSERT_EQ(upgrader.UpgradeSensorFW(ImageFile(image), [&](int p) { seen.push_back(p); }), 0);
    const size_t blocks = (c.size + 127) / 128;
    ASSERT_EQ(bus.writes.size(), 1024 + blocks);
    EXPECT_TRUE(std::equal(c.lastBlocks.rbegin(), c.lastBlocks.rend(), bus.writes.rbegin()));
    if (!c.progress.empty()) {
      EXPECT_EQ(seen, c.progress);
    }
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    std::vector<uint8_t> expected = image;
    expected.resize(0x20000, 0xFF);
    EXPECT_EQ(bus.eeprom, expected);
  }
  EXPECT_TRUE(log.Contains("DownloadBootdata Completed."));
  EXPECT_FALSE(log.Contains("Fuse ID"));  // version 2: nothing personalised
}

TEST_F(ZEPIFirmwareUpgradeTest, VersionThreeHeaderGetsTheFuseIdAndBothChecksums) {
  const std::vector<uint8_t> image = Image(300, 3);
  ASSERT_EQ(upgrade.UpgradeSensorFW(ImageFile(image), {}), 0) << log.Text();
  const std::array<uint8_t, 16> fuse = {0x01, 0x23, 0x45, 0x67, 0x89, 0xAB, 0xCD, 0xEF,
                                        0x00, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0xFF};
  EXPECT_TRUE(std::equal(fuse.begin(), fuse.end(), camera.eeprom.begin() + 5));
  const uint16_t fix = Sum(camera.eeprom, 101);
  EXPECT_EQ(ox::LoadLittle16(&camera.eeprom[101]), fix);
  EXPECT_EQ(ox::LoadLittle16(&camera.eeprom[123]), Sum(camera.eeprom, 123));
  // Everything else is the image.
  for (size_t i = 21; i < image.size(); ++i) {
    if (i == 101 || i == 102 || i == 123 || i == 124) continue;
    ASSERT_EQ(camera.eeprom[i], image[i]) << i;
  }
  // The fuse ID went out word by word, then the two checksums.
  const std::vector<Transfer> tail(camera.writes.end() - 10, camera.writes.end());
  for (uint32_t i = 0; i < 8; ++i) EXPECT_EQ(tail[i], (Transfer{0x54, 5 + 2 * i, 2}));
  EXPECT_EQ(tail[8], (Transfer{0x54, 101, 2}));
  EXPECT_EQ(tail[9], (Transfer{0x54, 123, 2}));
  EXPECT_TRUE(log.Contains("Get Unique Sensor ID: 0123456789ABCDEF00112233445566FF"));
}

// A unique ID that cannot be read, or is not 32 hexadecimal digits, is not
// written: the header keeps the image's fuse ID, and the checksums are
// still made.
TEST_F(ZEPIFirmwareUpgradeTest, UnusableUniqueIdLeavesTheFuseId) {
  struct Case {
    std::optional<std::string> id;
    const char* warning;
  };
  const Case cases[] = {
      {std::nullopt, "Get Unique Sensor ID Fail!"},
      {"0123456789ABCDEF0011223344556", "is not 32 hexadecimal digits"},
      {"0123456789ABCDEF00112233445566GG", "is not 32 hexadecimal digits"},
      {"0123456789ABCDEF00112233445566FF0", "is not 32 hexadecimal digits"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id.value_or("(unreadable)"));
    BusCamera bus;
    bus.uniqueId = c.id;
    OxZEPIFirmwareUpgrade upgrader(bus, kEeprom);
    const std::vector<uint8_t> image = Image(200, 3);
    log.Clear();
    ASSERT_EQ(upgrader.UpgradeSensorFW(ImageFile(image), {}), 0);
    EXPECT_TRUE(std::equal(image.begin() + 5, image.begin() + 21, bus.eeprom.begin() + 5));
    EXPECT_EQ(ox::LoadLittle16(&bus.eeprom[101]), Sum(bus.eeprom, 101));
    EXPECT_EQ(ox::LoadLittle16(&bus.eeprom[123]), Sum(bus.eeprom, 123));
    EXPECT_TRUE(log.Contains(c.warning)) << log.Text();
  }
}

TEST_F(ZEPIFirmwareUpgradeTest, ImageLargerThanTheEepromIsRefusedBeforeTheErase) {
  std::vector<int> seen;
  EXPECT_EQ(
      upgrade.UpgradeSensorFW(ImageFile(Image(0x20001, 3)), [&](int p) { seen.push_back(p); }), -2);
  EXPECT_EQ(camera.transfers, 0);
  EXPECT_TRUE(seen.empty());
  EXPECT_TRUE(log.Contains("Firmware image of 131073 bytes does not fit the 131072-byte"));
}

TEST_F(ZEPIFirmwareUpgradeTest, EveryFaultGivesItsCode) {
  struct Case {
    const char* what;
    int failTransfer;  // 0: none
    bool headerUnreadable;
    int result;
    const char* message;
  };
  // A 300-byte version-3 image: 1024 erase writes, 3 blocks, the header
  // version (not a transfer here), 8 fuse-ID words, the header (not a
  // transfer), the 123-byte read and the two checksum writes.
  const Case cases[] = {
      {"erase", 700, false, -7, "Failed to clean sensor."},
      {"block", 1026, false, -8, ""},
      {"fuse id word", 1030, false, 0, "Write Unique Sensor ID Fail!"},
      {"header", 0, true, -1, "GetBootdataHeaderV3 Fail!"},
      {"checksum read", 1036, false, -1, ""},
      {"fixed checksum", 1037, false, -1, ""},
      {"total checksum", 1038, false, -1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BusCamera bus;
    bus.failTransfer = c.failTransfer;
    bus.headerUnreadable = c.headerUnreadable;
    OxZEPIFirmwareUpgrade upgrader(bus, kEeprom);
    log.Clear();
    EXPECT_EQ(upgrader.UpgradeSensorFW(ImageFile(Image(300, 3)), {}), c.result);
    EXPECT_TRUE(log.Contains(c.message));
    EXPECT_EQ(log.Contains("DownloadBootdata Completed."), c.result == 0);
  }
  EXPECT_EQ(upgrade.UpgradeSensorFW(dir.Path() + "/missing.bin", {}), -2);
  EXPECT_TRUE(log.Contains("Failed to open firmware file"));
}

// The sensor answers at 0x6C, the second address tried.
class ZEPIProductCheckTest : public ZEPIFirmwareUpgradeTest {
 protected:
  void SetUp() override {
    ZEPIFirmwareUpgradeTest::SetUp();
    camera.sensorRegisters = {{{0x6C, 0x3000}, 0x0A56}, {{0x6C, 0x31FE}, 0x0432}};
  }
  std::string product = "unchanged", color = "unchanged";
};

TEST_F(ZEPIProductCheckTest, IspWithoutFirmwareIsReadThroughTheSensorAccess) {
  camera.bootdataStage = 0xFFFF;
  ASSERT_EQ(upgrade.CheckProduct(product, color), 0);
  EXPECT_EQ(product, "ZEPI-AR0234");
  EXPECT_EQ(color, "M");
  EXPECT_TRUE(camera.ispWrites.empty());
  const std::vector<Transfer> reads = {{0x20, 0x3000, 2}, {0x6C, 0x3000, 2}, {0x6C, 0x31FE, 2}};
  EXPECT_EQ(camera.sensorAccessReads, reads);
}

TEST_F(ZEPIProductCheckTest, IspIsBroughtUpAndReadsTheSensorThroughItsMaster) {
  camera.chipVersionFromRead = 20;                  // the last read that counts
  camera.sensorRegisters[{0x6C, 0x31FE}] = 0x7777;  // not a listed customer
  ASSERT_EQ(upgrade.CheckProduct(product, color), 0) << log.Text();
  EXPECT_EQ(product, "ZEPI-AR0234");
  EXPECT_EQ(color, "C");
  EXPECT_TRUE(log.Contains("Found the ISP!"));
  EXPECT_TRUE(camera.sensorAccessReads.empty());
  using Write = std::pair<uint16_t, std::vector<uint8_t>>;
  ASSERT_GE(camera.ispWrites.size(), 18U);
  EXPECT_EQ(camera.ispWrites[0], (Write{0xF05A, {0, 0x14}}));
  EXPECT_EQ(camera.ispWrites[1], (Write{0xF038, {0, 0x20, 0, 0}}));
  EXPECT_EQ(camera.ispWrites[11], (Write{0xE028, {0, 0x1E, 0, 0xEF}}));
  // The first sensor read: address, control 8, register, go; then
  // control 1 and go for the data.
  const std::vector<Write> read = {{0xE008, {0, 0, 0, 0x20}},    {0xE004, {0, 0, 0, 8}},
                                   {0xE00C, {0, 0, 0x30, 0x00}}, {0xE000, {0, 0, 0, 1}},
                                   {0xE004, {0, 0, 0, 1}},       {0xE000, {0, 0, 0, 1}}};
  EXPECT_TRUE(std::equal(read.begin(), read.end(), camera.ispWrites.begin() + 12));
}

// Any stage word but FF FF takes the bring-up path, which then waits for
// the boot data to be loaded (00 00).
TEST_F(ZEPIProductCheckTest, AnyOtherStageWordTakesTheBringUpPath) {
  camera.bootdataStage = 0x1234;
  EXPECT_EQ(upgrade.CheckProduct(product, color), -1);
  EXPECT_TRUE(log.Contains("Check ISP BOOTDATA STAGE fail, error = 1234"));
  ASSERT_FALSE(camera.ispWrites.empty());
  EXPECT_EQ(camera.ispWrites[0].first, 0xF05A);
  EXPECT_TRUE(camera.sensorAccessReads.empty());
}

TEST_F(ZEPIProductCheckTest, EveryFaultFailsAndLeavesTheOutputs) {
  struct Case {
    const char* what;
    void (*arrange)(BusCamera&);
    const char* message;
  };
  const Case cases[] = {
      {"no chip version", [](BusCamera& c) { c.chipVersionFromRead = 21; },
       "Can not found the ISP!"},
      {"error word", [](BusCamera& c) { c.errorWord = 0x0102; },
       "Check ISP error fail, error = 0102"},
      {"busy engine", [](BusCamera& c) { c.engineBusy = true; },
       "Check ISP ADV_SIPM_GO fail, error = 00000001"},
      {"unknown chip",
       [](BusCamera& c) {
         c.sensorRegisters = {{{0x20, 0x3000}, 0x1111}, {{0x20, 0x31FE}, 0x0432}};
       },
       "Unknown sensor chip"},
      {"no sensor", [](BusCamera& c) { c.sensorRegisters.clear(); }, "Unknown sensor chip"},
      {"stage unreadable", [](BusCamera& c) { c.failTransfer = 1; }, ""},
      {"bus fails in the bring-up", [](BusCamera& c) { c.failTransfer = 30; }, ""},
      {"sensor access finds nothing",
       [](BusCamera& c) {
         c.bootdataStage = 0xFFFF;
         c.sensorRegisters.clear();
       },
       "Unknown sensor chip"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    BusCamera bus;
    bus.sensorRegisters = camera.sensorRegisters;
    c.arrange(bus);
    OxZEPIFirmwareUpgrade check(bus, kEeprom);
    log.Clear();
    EXPECT_EQ(check.CheckProduct(product, color), -1);
    EXPECT_EQ(product, "unchanged");
    EXPECT_EQ(color, "unchanged");
    EXPECT_TRUE(log.Contains(c.message)) << log.Text();
  }
}

}  // namespace
