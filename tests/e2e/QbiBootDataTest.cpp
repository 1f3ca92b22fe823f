// The QBI camera's ISP boot data through the public API on the built-in
// board's QBI camera (/dev/video4): what an upgrade leaves in the simulated
// boot-data EEPROM (its state file), the progress it reports, the product
// check through both ways of reaching the sensor, and every fault the
// devices can be made to show, none of which is reported as success.
#include <gtest/gtest.h>
#include <orvanesdk/OrvaneSDK.h>
#include <stdlib.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <numeric>
#include <string>
#include <vector>

#include "common/ByteOrder.h"
#include "platform/Platform.h"
#include "support/CameraAt.h"
#include "support/LogCapture.h"
#include "support/SampleBootData.h"
#include "support/TempDir.h"
#include "virtual/Board.h"
#include "virtual/modules/QbiModule.h"

namespace {

constexpr const char* kQbiNode = "/dev/video4";
// The built-in QBI camera's sensor (an AR1335 at SID 0x6C) and its fuse ID.
const std::vector<uint8_t> kFuseId = {0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0x6F, 0x70, 0x81,
                                      0x92, 0xA3, 0xB4, 0xC5, 0xD6, 0xE7, 0xF8, 0x09};

uint16_t Sum(const std::vector<uint8_t>& bytes, size_t count) {
  return static_cast<uint16_t>(std::accumulate(bytes.begin(), bytes.begin() + count, 0U) % 65535);
}

// The built-in board's QBI module as written there.
constexpr const char* kQbiHeader =
    "header: {product-name: QBI-AR1335, hq-firmware: 1.3, vendor-firmware: 7}";

class QbiBootDataTest : public testing::Test {
 protected:
  void SetUp() override { Start(""); }

  // The built-in board, its QBI module's header line replaced by `header`
  // (with faults after it) unless that is empty.
  void Start(const std::string& header) {
    setenv("ORVANESDK_CONFIG_PATH", ORVANESDK_SOURCE_DATA_DIR, 1);
    ox::virt::BoardOptions options;
    options.stateFolder = state.Path();
    std::string text = ox::virt::DefaultBoardText();
    if (!header.empty()) {
      const size_t at = text.find(kQbiHeader);
      ASSERT_NE(at, std::string::npos);
      text.replace(at, std::string(kQbiHeader).size(), header);
    }
    std::string error;
    auto made = ox::virt::LoadBoardText(text, error, options);
    ASSERT_TRUE(made) << error;
    board = made.get();
    ox::platform::Install(std::move(made));
    OxSetLogLevel(OX_LOG_LEVEL_TRACE);
    log.Attach();
    camera = CameraAt(kQbiNode);
    ASSERT_TRUE(camera);
    ASSERT_EQ(OxOpen(camera), 0);
    module = ox::virt::FindQbiModule(*board, kQbiNode);
    ASSERT_TRUE(module);
  }

  // A version-3 boot-data image of `size` bytes: the sample header, its
  // content length covering the rest, pseudo-random content; its fixed
  // checksum 0xFFFF marks a header not personalised yet, so that the sensor
  // access reads the unique ID from the sensor's fuses.
  static std::vector<uint8_t> Image(size_t size, uint8_t version = 3) {
    const std::string header = SampleBootDataV3();
    std::vector<uint8_t> image(header.begin(), header.end());
    image.resize(size);
    for (size_t i = header.size(); i < size; ++i) image[i] = static_cast<uint8_t>(i * 29 + 5);
    image[0] = version;
    ox::StoreLittle16(&image[117], static_cast<uint16_t>(size - 128));
    ox::StoreLittle16(&image[119], static_cast<uint16_t>((size - 128) >> 16));
    ox::StoreLittle16(&image[101], 0xFFFF);
    ox::StoreLittle16(&image[123], Sum(image, 123));
    return image;
  }

  std::string File(const std::vector<uint8_t>& image) {
    return files.Write("bootdata.bin", std::string(image.begin(), image.end()));
  }

  // The EEPROM's state file, as the next process finds it.
  std::vector<uint8_t> EepromFile() const {
    std::ifstream file(module->Eeprom().Path(), std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(file), {});
  }

  TempDir state;
  TempDir files;
  ox::virt::VirtualPlatform* board = nullptr;
  std::shared_ptr<OxCamera> camera;
  std::shared_ptr<ox::virt::QbiModule> module;
  LogCapture log;
};

TEST_F(QbiBootDataTest, UpgradeLeavesTheImageWithThePersonalisedHeaderInTheEeprom) {
  const std::vector<uint8_t> image = Image(0x10080);
  module->Bus().ClearLog();
  std::vector<int> progress;
  ASSERT_EQ(OxUpgradeSensorFW(camera, File(image), [&](int p) { progress.push_back(p); }), 0)
      << log.Text();
  EXPECT_EQ(progress.back(), 100);
  EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));

  std::vector<uint8_t> expected = image;
  std::copy(kFuseId.begin(), kFuseId.end(), expected.begin() + 5);
  ox::StoreLittle16(&expected[101], Sum(expected, 101));
  ox::StoreLittle16(&expected[123], Sum(expected, 123));
  expected.resize(0x20000, 0xFF);
  EXPECT_EQ(EepromFile(), expected);

  // The block at 0x10000 went to the upper half's register 0.
  bool upperHalf = false;
  for (const auto& transfer : module->Bus().Log()) {
    const auto& data = transfer.messages[0].data;
    if (transfer.address == 0x55 && data.size() == 130 && data[0] == 0 && data[1] == 0 &&
        data[2] == image[0x10000]) {
      upperHalf = true;
    }
  }
  EXPECT_TRUE(upperHalf);

  // The ISP boots from it, and the header reads as the image's version.
  std::string version;
  ASSERT_EQ(OxGetSensorFirmwareVersion(camera, version), 0);
  EXPECT_EQ(version, "01.07.33.00");
  std::string product, color;
  ASSERT_EQ(OxCheckProduct(camera, product, color), 0) << log.Text();
  EXPECT_EQ(product, "ZEPI-AR1335");
  EXPECT_EQ(color, "C");
}

TEST_F(QbiBootDataTest, SmallImageReportsTwoStepsAndAnOlderHeaderIsNotPersonalised) {
  const std::vector<uint8_t> image = Image(200, 2);
  std::vector<int> progress;
  ASSERT_EQ(OxUpgradeSensorFW(camera, File(image), [&](int p) { progress.push_back(p); }), 0);
  EXPECT_EQ(progress, (std::vector<int>{49, 100}));
  std::vector<uint8_t> expected = image;
  expected.resize(0x20000, 0xFF);
  EXPECT_EQ(EepromFile(), expected);
  EXPECT_FALSE(log.Contains("Get Unique Sensor ID"));
}

TEST_F(QbiBootDataTest, ProductCheckReadsTheSensorThroughTheBootedIsp) {
  module->Bus().ClearLog();
  std::string product, color;
  ASSERT_EQ(OxCheckProduct(camera, product, color), 0) << log.Text();
  EXPECT_EQ(product, "ZEPI-AR1335");
  EXPECT_EQ(color, "C");
  EXPECT_TRUE(log.Contains("Found the ISP!"));
  // Nobody at 0x20; the AR1335 at 0x6C.
  EXPECT_TRUE(log.Contains("Check ISP first ADV_SIPM_0_CTL fail"));
  EXPECT_TRUE(log.Contains("Check Sensor 1 ID 0x6c"));
}

// An erased EEPROM leaves the ISP without firmware (0x6002 reads FF FF): the
// sensor is read through the camera's sensor access instead.
class QbiWithoutFirmwareTest : public QbiBootDataTest {
 protected:
  void SetUp() override { Start("header: {erased: true}"); }
};

TEST_F(QbiWithoutFirmwareTest, ProductCheckReadsTheSensorThroughTheSensorAccess) {
  std::string product, color;
  ASSERT_EQ(OxCheckProduct(camera, product, color), 0) << log.Text();
  EXPECT_EQ(product, "ZEPI-AR1335");
  EXPECT_EQ(color, "C");
  EXPECT_FALSE(log.Contains("Found the ISP!"));
}

class QbiWrongChipTest : public QbiBootDataTest {
 protected:
  void SetUp() override {
    Start(std::string(kQbiHeader) + "\n      faults: {sensor-chip-id: 0x1111}");
  }
};

TEST_F(QbiWrongChipTest, UnknownChipFails) {
  std::string product = "unchanged", color = "unchanged";
  EXPECT_EQ(OxCheckProduct(camera, product, color), -1);
  EXPECT_EQ(product, "unchanged");
  EXPECT_EQ(color, "unchanged");
  EXPECT_TRUE(log.Contains("Unknown sensor chip"));
}

// Faults of the devices: each gives its failure code, never 0.
TEST_F(QbiBootDataTest, DeviceFaultsFail) {
  // A sensor-interface master that never finishes.
  module->Isp().SetTransferStuck(true);
  std::string product = "unchanged", color = "unchanged";
  EXPECT_EQ(OxCheckProduct(camera, product, color), -1);
  EXPECT_EQ(product, "unchanged");
  EXPECT_TRUE(log.Contains("Check ISP ADV_SIPM_GO fail"));
  module->Isp().SetTransferStuck(false);

  // A block the EEPROM does not acknowledge, once the erase is over.
  bool armed = false;
  EXPECT_EQ(OxUpgradeSensorFW(camera, File(Image(300)),
                              [&](int) {
                                if (!armed) module->Eeprom().RefusePage(128);
                                armed = true;
                              }),
            -8);
  EXPECT_FALSE(log.Contains("DownloadBootdata Completed."));

  // A page the erase cannot write.
  module->Eeprom().RefusePage(0x18000);
  EXPECT_EQ(OxUpgradeSensorFW(camera, File(Image(300)), {}), -7);
  EXPECT_TRUE(log.Contains("Failed to clean sensor."));
}

}  // namespace
