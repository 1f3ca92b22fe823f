// MIPI cameras found through the public API on the board templates.
#include <gtest/gtest.h>
#include <orvanesdk/OrvaneSDK.h>
#include <stdlib.h>

#include <algorithm>

#include "camera/OxCamera.h"
#include "platform/Platform.h"
#include "support/BoardTemplate.h"
#include "virtual/Board.h"

namespace {

// What a template's MIPI record holds.
struct Template {
  std::string board;
  std::string devicePath;
  std::string cardName;
  int bus;
  std::string mediaDevicePath;
  int mediaFamily;
};

const Template kTemplates[] = {
    {"imx6s", "/dev/video0", "i.MX6S_CSI", 2, "", MEDIA_FAMILY_NONE},
    {"imx8mp", "/dev/video8", "mxc_isi.0.capture", 3, "/dev/media0", MEDIA_FAMILY_NXP},
    {"imx8mm", "/dev/video0", "csi capture", 1, "/dev/media0", MEDIA_FAMILY_NONE},
    {"imx93", "/dev/video0", "mxc_isi.0.capture", 1, "/dev/media0", MEDIA_FAMILY_NXP},
    {"imx95", "/dev/video0", "mxc_isi.0.capture", 2, "/dev/media0", MEDIA_FAMILY_NXP},
    {"ipu6", "/dev/video0", "Intel IPU6 CSI-2 0 capture 0", 3, "/dev/media0", MEDIA_FAMILY_IPU6},
    {"jetson", "/dev/video0", "vi-output, zeps 9-0048", 9, "/dev/media0", MEDIA_FAMILY_JETSON},
    {"rpi4", "/dev/video0", "unicam-image", 10, "/dev/media0", MEDIA_FAMILY_RPI},
    {"rpi5", "/dev/video0", "rp1-cfe-csi2_ch0", 4, "/dev/media0", MEDIA_FAMILY_RPI},
    {"ti", "/dev/video0", "30102000.ticsi2rx context 0", 2, "/dev/media0", MEDIA_FAMILY_TI},
};

void UseTemplate(const std::string& name) {
  setenv("ORVANESDK_CONFIG_PATH", ORVANESDK_SOURCE_DATA_DIR, 1);
  std::string error;
  auto board =
      ox::virt::LoadBoardFile(std::string(ORVANESDK_SOURCE_DATA_DIR) + "/boards/" + name + ".yaml",
                              error, ox::virt::BoardOptions{});
  ASSERT_TRUE(board) << error;
  ox::platform::Install(std::move(board));
}

class TemplateDiscoveryTest : public testing::TestWithParam<Template> {};

TEST_P(TemplateDiscoveryTest, ListsTheZepsModuleWithItsSensor) {
  const Template& expected = GetParam();
  UseTemplate(expected.board);
  std::vector<std::string> names;
  ASSERT_GE(OxDiscoverCameraDevices(names), 1);
  // Named by the module's boot-data header.
  EXPECT_EQ(names[0], "ZEPS-AR0234-C (" + expected.devicePath + ")");
  auto camera = OxInitialCameraDevice(0);
  ASSERT_TRUE(camera);
  const cameraInfo& record = camera->Info();
  EXPECT_EQ(record.interfaceType, OX_CAMERA_INTERFACE_MIPI);
  EXPECT_EQ(record.devicePath, expected.devicePath);
  EXPECT_EQ(record.cardName, expected.cardName);
  EXPECT_EQ(record.i2cBus, expected.bus);
  EXPECT_EQ(record.i2cDevicePath, "/dev/i2c-" + std::to_string(expected.bus));
  EXPECT_EQ(record.i2cAddress, 0x48);
  // Every template's sensor is its first sub-device.
  EXPECT_EQ(record.sensorEntity, "/dev/v4l-subdev0");
  EXPECT_EQ(record.mediaDevicePath, expected.mediaDevicePath);
  EXPECT_EQ(record.mediaFamily, expected.mediaFamily);
  EXPECT_EQ(record.productType, OX_CAMERA_PRODUCT_S);
}

INSTANTIATE_TEST_SUITE_P(Boards, TemplateDiscoveryTest, testing::ValuesIn(kTemplates),
                         [](const testing::TestParamInfo<Template>& info) {
                           return info.param.board;
                         });

// The Raspberry Pi 5 as it boots, before libcamera opened the camera: the
// receiver's first source is not linked to its capture node yet. Discovery
// lets libcamera (the board's stand-in source and probe) set the links up,
// then finds the camera through them; with the link set-up turned off by
// the environment nothing leads to the sensor.
class LibcameraLinkSetUpTest : public testing::TestWithParam<bool> {};

TEST_P(LibcameraLinkSetUpTest, FindsTheCameraThroughTheLinksLibcameraEnabled) {
  const bool linkSetUp = GetParam();
  if (!linkSetUp) setenv("ORVANESDK_ENABLE_LIBCAMERASRC_AUTO_LINK", "0", 1);
  setenv("ORVANESDK_CONFIG_PATH", ORVANESDK_SOURCE_DATA_DIR, 1);
  const std::string board = Replaced(
      TemplateText("rpi5"), "{source: \"csi2:1\", sink: \"rp1-cfe-csi2_ch0:0\", enabled: true}",
      "{source: \"csi2:1\", sink: \"rp1-cfe-csi2_ch0:0\"}");
  std::string error;
  auto made = ox::virt::LoadBoardText(board, error, ox::virt::BoardOptions{});
  ASSERT_TRUE(made) << error;
  ox::platform::Install(std::move(made));

  std::vector<std::string> names;
  OxDiscoverCameraDevices(names);
  const bool found =
      std::find(names.begin(), names.end(), "ZEPS-AR0234-C (/dev/video0)") != names.end();
  EXPECT_EQ(found, linkSetUp);
}

INSTANTIATE_TEST_SUITE_P(Rpi5, LibcameraLinkSetUpTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return info.param ? "LinkSetUp" : "LinkSetUpTurnedOff";
                         });

}  // namespace
