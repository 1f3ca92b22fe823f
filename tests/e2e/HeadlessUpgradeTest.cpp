// The headless upgrade of a ZEPS module reached over I2C alone, through the
// public entry point: from the built-in board's sensor sub-device (the
// driver switches the loader) or from a bare address (only the hook
// command can), on a TI module and on an NXP module whose loader answers
// at its own address on a board without a media graph; and every way the
// sub-device, the address or the file can be refused before the bus is
// touched.
#include <gtest/gtest.h>
#include <orvanesdk/OrvaneSDK.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/LogCapture.h"
#include "virtual/Board.h"
#include "virtual/i2c/I2cAdapterNode.h"
#include "virtual/i2c/I2cHost.h"
#include "virtual/modules/ModuleFirmware.h"

namespace {

std::string Sample(const char* name) {
  return std::string(ORVANESDK_SOURCE_DATA_DIR) + "/" + name;
}

// A board with a bare NXP module at 0x48 of bus 2 whose loader answers at
// 0x10, its loader line on gpiochip1 line 3, and no media graph.
const char* const kBareNxpBoard =
    "i2c-buses:\n"
    "  - bus: 2\n"
    "    devices:\n"
    "      - address: 0x48\n"
    "        driver: zeps\n"
    "        loader-gpio: {chip: gpiochip1, line: 3}\n"
    "        module: {mcu: nxp, loader-address: 0x10, firmware: 24.07.01.00}\n";

class HeadlessUpgradeTest : public testing::Test {
 protected:
  void Install(const std::string& text) {
    std::string error;
    auto made = text.empty() ? ox::virt::LoadDefaultBoard(ox::virt::BoardOptions{})
                             : ox::virt::LoadBoardText(text, error, ox::virt::BoardOptions{});
    ASSERT_TRUE(made) << error;
    board = made.get();
    ox::platform::Install(std::move(made));
    OxSetLogLevel(OX_LOG_LEVEL_TRACE);
    log.Attach();
  }

  // The module firmware version as a host on the bus reads it.
  std::string Version(int bus) {
    ox::virt::I2cHost host(*board, "/dev/i2c-" + std::to_string(bus));
    std::vector<uint8_t> version(4);
    if (host.Read(0x48, 0x3000, version) != 2) return "unreadable";
    char text[16];
    std::snprintf(text, sizeof text, "%02u.%02u.%02u.%02u", version[0], version[1], version[2],
                  version[3]);
    return text;
  }

  ox::virt::VirtualPlatform* board = nullptr;
  LogCapture log;
};

TEST_F(HeadlessUpgradeTest, TheModuleIsUpgradedFromItsSubdeviceOrItsAddress) {
  struct Case {
    const char* name;
    std::string board;
    int bus;
    const char* subdev;
    const char* hook;
    int slave;
    const char* image;
  };
  const Case cases[] = {
      {"the driver switches the loader", "", 3, "/dev/v4l-subdev0", "", -1,
       ox::virt::kSampleFirmwareImage},
      // The driver's control would work; an address alone does not use it.
      {"the hook switches the loader", "", 3, "", "gpioset gpiochip0 12=1", 0x48,
       ox::virt::kSampleFirmwareImage},
      {"an NXP module on a bare bus", kBareNxpBoard, 2, "", "gpioset gpiochip1 3=1", 0x48,
       ox::virt::kSampleNxpFirmwareImage},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Install(c.board);
    EXPECT_NE(Version(c.bus), "24.12.01.02");
    std::vector<int> progress;
    ASSERT_EQ(OxUpgradeSensorFWByI2C(
                  static_cast<uint8_t>(c.bus), c.subdev, Sample(c.image),
                  [&](int p) { progress.push_back(p); }, c.hook, c.slave),
              0)
        << log.Text();
    EXPECT_EQ(Version(c.bus), "24.12.01.02");
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), 100);
    EXPECT_FALSE(log.Contains("BSL hook command failed")) << log.Text();
  }
}

TEST_F(HeadlessUpgradeTest, WhatCannotBeUsedIsRefusedBeforeTheBusIsTouched) {
  Install("");
  board->AddFile("/dev/v4l-subdev90", "");
  const std::string sysfs = "/sys/class/video4linux/v4l-subdev";
  for (const auto& [node, name] :
       std::vector<std::pair<std::string, std::string>>{{"91", "\n"},
                                                        {"92", "sensor\n"},
                                                        {"93", "sensor 300-10\n"},
                                                        {"94", "sensor 99999999999-10\n"},
                                                        {"95", "zeps 7-0048\n"},
                                                        {"96", "zeps 3-1ff\n"}}) {
    board->AddFile("/dev/v4l-subdev" + node, "");
    board->AddDirectory(sysfs + node);
    board->AddFile(sysfs + node + "/name", name);
  }
  const std::string image = Sample(ox::virt::kSampleFirmwareImage);
  struct Case {
    int bus;
    std::string subdev;
    std::string firmware;
    int slave;
    std::string message;
  };
  const Case cases[] = {
      {3, "/dev/none", "/none.bin", -1, "[OxUpgradeSensorFWByI2C]"},
      {3, "/dev/none", image, -1, "[ParseSubdevBusAndSlave]"},
      {3, "/dev/none", image, -1, "Invalid subdev path: /dev/none"},
      {3, "/dev/", image, -1, "Failed to parse subdev node from path: /dev/"},
      {3, "/dev/v4l-subdev90", image, -1,
       "Failed to open subdev sysfs name file: /sys/class/video4linux/v4l-subdev90/name"},
      {3, "/dev/v4l-subdev91", image, -1, "Empty subdev sysfs name for /dev/v4l-subdev91"},
      {3, "/dev/v4l-subdev92", image, -1, "Failed to parse bus/slave from subdev name: sensor"},
      {3, "/dev/v4l-subdev93", image, -1,
       "Parsed bus/slave out of range from subdev name: sensor 300-10"},
      {3, "/dev/v4l-subdev94", image, -1,
       "Failed to convert parsed bus/slave from subdev name sensor 99999999999-10: stoi"},
      {6, "/dev/v4l-subdev95", image, 0x48,
       "i2c bus mismatch. input bus: 6, parsed from subdev /dev/v4l-subdev95: 7"},
      {3, "/dev/v4l-subdev96", image, -1,
       "Parsed bus/slave out of range from subdev name: zeps 3-1ff"},
      {6, "/dev/v4l-subdev0", image, -1,
       "i2c bus mismatch. input bus: 6, parsed from subdev /dev/v4l-subdev0: 3"},
      {3, "", image, 256,
       "subdev path is empty, valid slaveId (0-255) is required for direct I2C upgrade."},
      {3, "", image, -1,
       "subdev path is empty, valid slaveId (0-255) is required for direct I2C upgrade."},
  };
  auto adapter = ox::virt::FindI2cAdapter(*board, "/dev/i2c-3");
  ASSERT_TRUE(adapter);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    log.Clear();
    adapter->Bus().ClearLog();
    EXPECT_EQ(OxUpgradeSensorFWByI2C(static_cast<uint8_t>(c.bus), c.subdev, c.firmware, {},
                                     "gpioset gpiochip0 12=1", c.slave),
              -1);
    EXPECT_TRUE(log.Contains(c.message)) << log.Text();
    EXPECT_TRUE(adapter->Bus().Log().empty());
  }
  EXPECT_EQ(Version(3), "24.07.01.01");
  // The file is looked at before the sub-device.
  log.Clear();
  EXPECT_EQ(OxUpgradeSensorFWByI2C(3, "/dev/none", "/none.bin", {}, "", -1), -1);
  EXPECT_TRUE(log.Contains("Failed to open firmware file: /none.bin"));
  EXPECT_FALSE(log.Contains("Invalid subdev path"));
}

}  // namespace
