// The board templates shipped in data/boards: each is recognised as the
// board it models, offers the capture media device of its family, and its
// media graph leads from a capture node up to its camera module's sensor.
#include <gtest/gtest.h>
#include <orvanesdk/OxApi.h>
#include <orvanesdk/OxMedia.h>

#include <string>

#include "platform/Platform.h"
#include "virtual/Board.h"

namespace {

struct Template {
  const char* file;
  int platform;
  bool kernel66;
  int family;  // MEDIA_FAMILY_NONE: no capture media device is chosen
};

class BoardTemplateTest : public testing::TestWithParam<Template> {
 protected:
  void SetUp() override {
    std::string error;
    auto board = ox::virt::LoadBoardFile(
        std::string(ORVANESDK_SOURCE_DATA_DIR) + "/boards/" + GetParam().file, error,
        ox::virt::BoardOptions{});
    ASSERT_TRUE(board) << error;
    ox::platform::Install(std::move(board));
  }
};

TEST_P(BoardTemplateTest, IsRecognisedAsItsBoard) {
  EXPECT_EQ(GetPlatform(), GetParam().platform);
  EXPECT_EQ(IsKernel66OrLater(), GetParam().kernel66);
  media_info info;
  const int found = OxGetMediaDevice(info);
  EXPECT_EQ(info.family, GetParam().family);
  EXPECT_EQ(found, GetParam().family == MEDIA_FAMILY_NONE ? -1 : 0);
}

// A device tree's compatible strings are "vendor,model", one after another
// with a NUL after each.
TEST_P(BoardTemplateTest, CompatibleStringsNameVendorAndModel) {
  const auto compatible =
      ox::platform::Current().ReadFile("/sys/firmware/devicetree/base/compatible");
  if (!compatible) GTEST_SKIP() << "no device tree on this board";
  ASSERT_FALSE(compatible->empty());
  EXPECT_EQ(compatible->back(), '\0');
  for (size_t at = 0; at < compatible->size();) {
    const size_t end = compatible->find('\0', at);
    const std::string entry = compatible->substr(at, end - at);
    const size_t comma = entry.find(',');
    EXPECT_TRUE(comma != std::string::npos && comma > 0 && comma + 1 < entry.size()) << entry;
    at = end + 1;
  }
}

// The walk the enumerator uses on the family (the route walk on TI, the
// link walk elsewhere) finds a camera sensor above some capture node.
TEST_P(BoardTemplateTest, SomeCaptureNodeLeadsUpToTheSensor) {
  media_info info;
  if (OxGetMediaDevice(info) != 0) GTEST_SKIP() << "no capture media device on this board";
  libCamera::MediaDevice media(info.path);
  ASSERT_EQ(media.populate(), 0);
  const std::string sensors = "(zepi|zeps|ov5640)";
  int sensor = -1;
  for (libCamera::MediaEntity* entity : media.entities) {
    if (entity->type != libCamera::MediaEntity::Type::V4L2VideoDevice) continue;
    sensor = info.family == MEDIA_FAMILY_TI ? media.getSendorEntityIdByRoute(sensors, entity)
                                            : media.getSensorEntityIdxByEntity(sensors, entity);
    if (sensor >= 0) break;
  }
  EXPECT_GE(sensor, 0) << "no capture node of " << info.path << " leads to a sensor";
  media.release();
}

INSTANTIATE_TEST_SUITE_P(
    Families, BoardTemplateTest,
    testing::Values(Template{"default.yaml", PLATFORM_IMX8MP, true, MEDIA_FAMILY_NXP},
                    Template{"imx8mp.yaml", PLATFORM_IMX8MP, true, MEDIA_FAMILY_NXP},
                    Template{"imx8mm.yaml", PLATFORM_IMX8MM, true, MEDIA_FAMILY_NONE},
                    Template{"imx93.yaml", PLATFORM_IMX93, true, MEDIA_FAMILY_NXP},
                    Template{"imx95.yaml", PLATFORM_IMX95, true, MEDIA_FAMILY_NXP},
                    Template{"imx6s.yaml", PLATFORM_OTHER, false, MEDIA_FAMILY_NONE},
                    Template{"rpi4.yaml", PLATFORM_RPI4, true, MEDIA_FAMILY_RPI},
                    Template{"rpi5.yaml", PLATFORM_RPI5, true, MEDIA_FAMILY_RPI},
                    Template{"ti.yaml", PLATFORM_OTHER, true, MEDIA_FAMILY_TI},
                    Template{"jetson.yaml", PLATFORM_OTHER, false, MEDIA_FAMILY_JETSON},
                    Template{"ipu6.yaml", PLATFORM_OTHER, true, MEDIA_FAMILY_IPU6}),
    [](const testing::TestParamInfo<Template>& info) {
      std::string name = info.param.file;
      return name.substr(0, name.find('.'));
    });

}  // namespace
