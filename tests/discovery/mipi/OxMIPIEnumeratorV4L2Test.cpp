// MIPI enumeration over V4L2 on virtual boards: which capture nodes are
// listed, with which sensor, and what happens to names without the
// expected shape.
#include "discovery/mipi/OxMIPIEnumeratorV4L2.h"

#include <gtest/gtest.h>
#include <orvanesdk/OrvaneSDK.h>

#include "platform/Platform.h"
#include "support/BoardTemplate.h"
#include "support/LogCapture.h"
#include "virtual/Board.h"

namespace {

// records is shared by the helpers; each test calls Enumerate once and then inspects what it
// filled.
class MipiEnumerationTest : public testing::Test {
 protected:
  // Installs the board and enumerates it once.
  int Enumerate(const std::string& boardText) {
    std::string error;
    auto board = ox::virt::LoadBoardText(boardText, error, ox::virt::BoardOptions{});
    // EXPECT_TRUE rather than ASSERT_TRUE, since the helper returns int.
    EXPECT_TRUE(board) << error;
    ox::platform::Install(std::move(board));
    // The config map is always empty here, so the product types checked below do not come from
    // configuration.
    OxMIPIEnumeratorV4L2 enumerator{OxConfigMap{}};
    return enumerator.Enumerate(records);
  }

  std::vector<std::string> ListedPaths() const {
    std::vector<std::string> paths;
    for (const cameraInfo& record : records) paths.push_back(record.devicePath);
    return paths;
  }

  std::vector<cameraInfo> records;
  LogCapture log;
};

using Paths = std::vector<std::string>;

TEST_F(MipiEnumerationTest, BoardWithOnlyUsbCamerasGivesNoRecords) {
  // Two USB cameras and no media graph: the scan succeeds with nothing to list.
  EXPECT_EQ(Enumerate("uvc-cameras:\n  - card: A\n  - card: B\n"), 0);
  EXPECT_TRUE(records.empty());
}

TEST_F(MipiEnumerationTest, Ipu6ListsOnlyTheCsi2CaptureNodes) {
  // A second capture node fed by the same receiver, named as another block.
  const std::string board =
      Replaced(Replaced(TemplateText("ipu6"), "{name: Intel IPU6 CSI-2 0 capture 3,",
                        "{name: Intel IPU6 ISYS capture 3,"),
               "sink: \"Intel IPU6 CSI-2 0 capture 3:0\"}",
               "sink: \"Intel IPU6 ISYS capture 3:0\", enabled: true}");
  EXPECT_EQ(Enumerate(board), 0);
  EXPECT_EQ(ListedPaths(), (Paths{"/dev/video0", "/dev/video1", "/dev/video2"}));
}

TEST_F(MipiEnumerationTest, Imx95ListsOnlyTheNodesAnActiveRouteReaches) {
  // Of the imx95 channels, only the one the active route reaches is listed. Its record carries the
  // sensor sub-device, the media device and the I2C device.
  EXPECT_EQ(Enumerate(TemplateText("imx95")), 0);
  ASSERT_EQ(ListedPaths(), (Paths{"/dev/video0"}));
  EXPECT_EQ(records[0].sensorEntity, "/dev/v4l-subdev0");
  EXPECT_EQ(records[0].mediaDevicePath, "/dev/media0");
  EXPECT_EQ(records[0].i2cDevicePath, "/dev/i2c-2");
}

TEST_F(MipiEnumerationTest, Imx95FollowsTheCrossbarsRoute) {
  // The crossbar's stream goes to the third channel.
  EXPECT_EQ(Enumerate(Replaced(TemplateText("imx95"), "routes: [{sink: 0/0, source: 3/0}]",
                               "routes: [{sink: 0/0, source: 5/0}]")),
            0);
  EXPECT_EQ(ListedPaths(), (Paths{"/dev/video2"}));
}

TEST_F(MipiEnumerationTest, RaspberryPi5TakesTheLastEnabledLink) {
  // Enables csi2:2 to channel 1 alongside the already enabled csi2:1 to channel 0. Only video1,
  // the last enabled link, is listed.
  const std::string board =
      Replaced(TemplateText("rpi5"), "{source: \"csi2:2\", sink: \"rp1-cfe-csi2_ch1:0\"}",
               "{source: \"csi2:2\", sink: \"rp1-cfe-csi2_ch1:0\", enabled: true}");
  EXPECT_EQ(Enumerate(board), 0);
  ASSERT_EQ(ListedPaths(), (Paths{"/dev/video1"}));
  EXPECT_EQ(records[0].sensorEntity, "/dev/v4l-subdev0");
  EXPECT_EQ(records[0].i2cBus, 4);
}

TEST_F(MipiEnumerationTest, CamerasSharingACrossbarKeepTheirOwnSensors) {
  // Three cameras behind one crossbar, each matched to its own bus, address, product type and
  // sub-device.
  EXPECT_EQ(Enumerate(ox::virt::DefaultBoardText()), 0);
  struct Expected {
    std::string path;
    int bus, address;
    OX_CAMERA_PRODUCT_TYPE type;
    std::string subdev;
  };
  const Expected expected[] = {
      {"/dev/video8", 3, 0x48, OX_CAMERA_PRODUCT_S, "/dev/v4l-subdev0"},
      {"/dev/video9", 2, 0x48, OX_CAMERA_PRODUCT_M, "/dev/v4l-subdev5"},
      {"/dev/video10", 4, 0x3C, OX_CAMERA_PRODUCT_I, "/dev/v4l-subdev7"},
  };
  ASSERT_EQ(records.size(), std::size(expected));
  for (size_t i = 0; i < records.size(); ++i) {
    EXPECT_EQ(records[i].devicePath, expected[i].path);
    EXPECT_EQ(records[i].i2cBus, expected[i].bus) << i;
    EXPECT_EQ(records[i].i2cAddress, expected[i].address) << i;
    EXPECT_EQ(records[i].productType, expected[i].type) << i;
    EXPECT_EQ(records[i].sensorEntity, expected[i].subdev) << i;
  }
}

// "9-8" has an address too short to read, so the camera is kept without an I2C device or address
// but still typed S.
TEST_F(MipiEnumerationTest, SensorNameWithoutAnAddressKeepsTheCameraWithoutOne) {
  const std::string board =
      Replaced(Replaced(TemplateText("jetson"), "- name: zeps 9-0048", "- name: zeps 9-8"),
               "source: \"zeps 9-0048:0\"", "source: \"zeps 9-8:0\"");
  EXPECT_EQ(Enumerate(board), 0);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].i2cDevicePath, "");
  EXPECT_EQ(records[0].i2cAddress, 0);
  EXPECT_EQ(records[0].productType, OX_CAMERA_PRODUCT_S);
  EXPECT_TRUE(log.Logged("error", "GetMIPIProductInfoFromMediaDevice",
                         "Failed to convert i2c sub address: address '8' of 'zeps 9-8' is not "
                         "an I2C address"))
      << log.Text();
}

TEST_F(MipiEnumerationTest, Imx6sSkipsSubdevNamesWithoutBusAndAddress) {
  // A sensor sub-device whose name has no client in it comes first.
  const std::string board =
      Replaced(TemplateText("imx6s"), "    entities:\n",
               "    entities:\n      - {name: zeps sensor, pads: [source]}\n");
  // Trace level, so the address line checked below is captured.
  OxSetLogLevel(OX_LOG_LEVEL_TRACE);
  EXPECT_EQ(Enumerate(board), 0);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].i2cDevicePath, "/dev/i2c-2");
  EXPECT_EQ(records[0].i2cAddress, 0x48);
  EXPECT_EQ(records[0].sensorEntity, "/dev/v4l-subdev0");
  // 0x48 is logged in decimal as 72.
  EXPECT_TRUE(log.Logged("trace", "GetIMX6SMIPIProductInfo", "i2c_subaddr = 72")) << log.Text();
}

TEST_F(MipiEnumerationTest, Imx8mmWithoutASensorEndsTheEnumeration) {
  // Renames the sensor to another part. The enumeration then fails as a whole: it returns -1,
  // lists nothing and logs the directory it could not list.
  const std::string board =
      Replaced(Replaced(TemplateText("imx8mm"), "- name: zeps 1-0048", "- name: ov5640 1-003c"),
               "source: \"zeps 1-0048:0\"", "source: \"ov5640 1-003c:0\"");
  EXPECT_EQ(Enumerate(board), -1);
  EXPECT_TRUE(records.empty());
  EXPECT_TRUE(
      log.Contains("[error] OxMIPIEnumeratorV4L2::Enumerate error: cannot list "
                   "/sys/bus/i2c/devices//video4linux/: No such file or directory\n"))
      << log.Text();
}

}  // namespace
