// The product name of a family-S MIPI camera, read from its module's
// boot-data header while the camera is discovered.
#include <gtest/gtest.h>
#include <orvanesdk/OrvaneSDK.h>
#include <stdlib.h>

#include "platform/Platform.h"
#include "support/BoardTemplate.h"
#include "virtual/Board.h"

namespace {

// The family-S module's boot-data header names the camera.
struct HeaderCase {
  std::string name;
  std::string header;  // the module's `header` keys in the board file
  std::string shown;   // the camera's display name
  OX_CAMERA_PRODUCT_TYPE type;
};

class HeaderProbeTest : public testing::TestWithParam<HeaderCase> {};

TEST_P(HeaderProbeTest, NamesTheCameraFromItsModulesHeader) {
  const std::string text =
      Replaced(TemplateText("jetson"), "header: {product-name: ZEPS-AR0234, sensor-type: 0x43}",
               "header: " + GetParam().header);
  std::string error;
  auto board = ox::virt::LoadBoardText(text, error, ox::virt::BoardOptions{});
  ASSERT_TRUE(board) << error;
  ox::platform::Install(std::move(board));
  setenv("ORVANESDK_CONFIG_PATH", ORVANESDK_SOURCE_DATA_DIR, 1);

  std::vector<std::string> names;
  ASSERT_EQ(OxDiscoverCameraDevices(names), 1);
  EXPECT_EQ(names[0], GetParam().shown + " (/dev/video0)");
  OX_CAMERA_PRODUCT_TYPE type = OX_CAMERA_PRODUCT_UNKNOWN;
  EXPECT_EQ(OxGetDeviceProductType(OxInitialCameraDevice(0), type), 0);
  EXPECT_EQ(type, GetParam().type);
}

INSTANTIATE_TEST_SUITE_P(
    Headers, HeaderProbeTest,
    testing::Values(HeaderCase{"ZepmProduct", "{product-name: ZEPM-AR0234, sensor-type: 0x43}",
                               "ZEPM-AR0234-C", OX_CAMERA_PRODUCT_M},
                    HeaderCase{"ZepsProduct", "{product-name: ZEPS-AR0234, sensor-type: 0x4D}",
                               "ZEPS-AR0234-M", OX_CAMERA_PRODUCT_S},
                    // A version-2 header names no product: the card name stays.
                    HeaderCase{"Version2", "{version: 2}", "vi-output, zeps 9-0048",
                               OX_CAMERA_PRODUCT_S},
                    // A product name of all 64 characters has no NUL after it.
                    HeaderCase{"FullLengthName",
                               "{product-name: " + std::string(64, 'Z') + ", sensor-type: 0x43}",
                               std::string(64, 'Z') + "-C", OX_CAMERA_PRODUCT_S}),
    [](const testing::TestParamInfo<HeaderCase>& info) { return info.param.name; });

}  // namespace
