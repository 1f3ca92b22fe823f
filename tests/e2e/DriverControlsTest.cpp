// OxGetDriverControls on the virtual board: the whole control list of a
// camera's node, as its driver describes it, with menus and current values.
#include <gtest/gtest.h>
#include <linux/videodev2.h>
#include <orvanesdk/OrvaneSDK.h>
#include <stdlib.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/Platform.h"
#include "support/CameraAt.h"
#include "virtual/Board.h"

namespace {

// Control Camera is /dev/video0 and Bare Camera, which has no controls, is /dev/video2. An empty
// map leaves a control's settings to the virtual board. gain and sharpness differ only in access.
const char* const kBoard = R"(
uvc-cameras:
  - card: Control Camera
    controls:
      brightness: {}
      power-line-frequency: {menu: [0, 2], default: 2}
      white-balance-automatic: {default: 1}
      white-balance-temperature: {}
      exposure-auto: {}
      exposure-absolute: {}
      gain: {access: read-only}
      sharpness: {access: write-only}
  - card: Bare Camera
    controls: {}
)";

// Each test gets a freshly installed two-camera board and the Control Camera, which is not opened.
class DriverControlsTest : public testing::Test {
 protected:
  void SetUp() override {
    setenv("ORVANESDK_CONFIG_PATH", ORVANESDK_SOURCE_DATA_DIR, 1);
    std::string error;
    // BoardOptions{} is passed explicitly instead of relying on a default argument.
    auto made = ox::virt::LoadBoardText(kBoard, error, ox::virt::BoardOptions{});
    ASSERT_TRUE(made) << error;
    board = made.get();
    ox::platform::Install(std::move(made));
    // CameraAt discovers again, so the camera belongs to the board just installed.
    camera = CameraAt("/dev/video0");
    ASSERT_TRUE(camera);
  }

  // Linear search by control id. It returns a pointer into `controls`, valid only while that
  // vector is unchanged, or null when the id is absent. Tests assert on it before dereferencing
  // where absence is possible.
  static const OxDriverControl* Find(const std::vector<OxDriverControl>& controls, uint32_t id) {
    for (const OxDriverControl& control : controls) {
      if (control.id == id) return &control;
    }
    return nullptr;
  }

  // Not owned: the installed platform holds the board. The pointer is kept for fault injection.
  ox::virt::VirtualPlatform* board = nullptr;
  std::shared_ptr<OxCamera> camera;
};

TEST_F(DriverControlsTest, ListsEveryControlInTheDriversOrderWithItsClass) {
  std::vector<OxDriverControl> controls;
  // The list can be read without OxOpen.
  ASSERT_EQ(OxGetDriverControls(camera, controls), 0);  // the camera is not open
  std::vector<std::string> listed;
  for (const OxDriverControl& control : controls)
    listed.push_back(control.controlClass + ": " + control.name);
  // User controls come before camera controls. Within the user class the order is not the board
  // text's order, so it follows what the driver reports.
  EXPECT_EQ(listed,
            (std::vector<std::string>{
                "User Controls: Brightness", "User Controls: White Balance, Automatic",
                "User Controls: Gain", "User Controls: Power Line Frequency",
                "User Controls: White Balance Temperature", "User Controls: Sharpness",
                "Camera Controls: Auto Exposure", "Camera Controls: Exposure Time, Absolute"}));

  const OxDriverControl* brightness = Find(controls, V4L2_CID_BRIGHTNESS);
  ASSERT_TRUE(brightness);
  EXPECT_EQ(brightness->type, OX_DRIVER_CONTROL_INTEGER);
  // With an empty map, brightness spans -64 to 64 in steps of 1.
  EXPECT_EQ(brightness->minimum, -64);
  EXPECT_EQ(brightness->maximum, 64);
  EXPECT_EQ(brightness->step, 1u);
  EXPECT_TRUE(brightness->hasValue);
  EXPECT_TRUE(brightness->menu.empty());
}

TEST_F(DriverControlsTest, MenusListOnlyTheItemsTheDriverOffers) {
  std::vector<OxDriverControl> controls;
  ASSERT_EQ(OxGetDriverControls(camera, controls), 0);
  const OxDriverControl* power = Find(controls, V4L2_CID_POWER_LINE_FREQUENCY);
  ASSERT_TRUE(power);
  EXPECT_EQ(power->type, OX_DRIVER_CONTROL_MENU);
  // The board offered menu values 0 and 2. Items keep the driver's indices, so index 1 is absent
  // rather than renumbered.
  ASSERT_EQ(power->menu.size(), 2u);
  EXPECT_EQ(power->menu[0].index, 0);
  EXPECT_EQ(power->menu[0].name, "Disabled");
  EXPECT_EQ(power->menu[1].index, 2);
  EXPECT_EQ(power->menu[1].name, "60 Hz");
  // The current value is the board's default of 2.
  EXPECT_EQ(power->value, 2);

  const OxDriverControl* exposureMode = Find(controls, V4L2_CID_EXPOSURE_AUTO);
  ASSERT_TRUE(exposureMode);
  std::vector<int64_t> indices;
  for (const OxDriverMenuItem& item : exposureMode->menu) indices.push_back(item.index);
  // An empty exposure-auto entry offers manual and aperture priority only, with no full auto.
  EXPECT_EQ(indices, (std::vector<int64_t>{V4L2_EXPOSURE_MANUAL, V4L2_EXPOSURE_APERTURE_PRIORITY}));
}

TEST_F(DriverControlsTest, ValuesAndFlagsFollowTheDevice) {
  ASSERT_EQ(OxOpen(camera), 0);
  ASSERT_EQ(OxSetUVCImageProcessing(camera, OX_UVC_BRIGHTNESS, 10, 0), 0);
  // Flag 0 selects manual exposure with the given value.
  ASSERT_EQ(OxSetUVCImageProcessing(camera, OX_UVC_EXPOSURE, 300, 0), 0);  // manual exposure
  std::vector<OxDriverControl> controls;
  ASSERT_EQ(OxGetDriverControls(camera, controls), 0);

  EXPECT_EQ(Find(controls, V4L2_CID_BRIGHTNESS)->value, 10);
  const OxDriverControl* exposure = Find(controls, V4L2_CID_EXPOSURE_ABSOLUTE);
  EXPECT_EQ(exposure->value, 300);
  // Manual mode leaves the absolute exposure active.
  EXPECT_FALSE(exposure->flags & OX_DRIVER_CONTROL_FLAG_INACTIVE);
  EXPECT_EQ(Find(controls, V4L2_CID_EXPOSURE_AUTO)->value, V4L2_EXPOSURE_MANUAL);
  // Automatic white balance sets the temperature aside.
  EXPECT_TRUE(Find(controls, V4L2_CID_WHITE_BALANCE_TEMPERATURE)->flags &
              OX_DRIVER_CONTROL_FLAG_INACTIVE);

  const OxDriverControl* gain = Find(controls, V4L2_CID_GAIN);
  EXPECT_TRUE(gain->flags & OX_DRIVER_CONTROL_FLAG_READ_ONLY);
  // A read-only control still reports a value; a write-only one reports none.
  EXPECT_TRUE(gain->hasValue);
  const OxDriverControl* sharpness = Find(controls, V4L2_CID_SHARPNESS);
  EXPECT_TRUE(sharpness->flags & OX_DRIVER_CONTROL_FLAG_WRITE_ONLY);
  EXPECT_FALSE(sharpness->hasValue);
}

// uvcvideo answered only the old query before it learnt the extended one;
// such a driver's list is walked with the old one, to the same result.
TEST_F(DriverControlsTest, ADriverWithoutTheExtendedQueryIsWalkedWithTheOldOne) {
  // Failing exactly one ioctl with ENOTTY refuses the first query of the walk, the extended one,
  // so the library walks again with the older query.
  std::vector<OxDriverControl> extended, basic;
  ASSERT_EQ(OxGetDriverControls(camera, extended), 0);
  ASSERT_EQ(board->FailNextIoctls("/dev/video0", 1, ENOTTY), 0);
  ASSERT_EQ(OxGetDriverControls(camera, basic), 0);
  // Field by field, since only these fields are compared.
  ASSERT_EQ(basic.size(), extended.size());
  for (size_t i = 0; i < basic.size(); ++i) {
    SCOPED_TRACE(extended[i].name);
    EXPECT_EQ(basic[i].id, extended[i].id);
    EXPECT_EQ(basic[i].name, extended[i].name);
    EXPECT_EQ(basic[i].controlClass, extended[i].controlClass);
    EXPECT_EQ(basic[i].minimum, extended[i].minimum);
    EXPECT_EQ(basic[i].flags, extended[i].flags);
    EXPECT_EQ(basic[i].value, extended[i].value);
    EXPECT_EQ(basic[i].menu.size(), extended[i].menu.size());
  }
}

TEST_F(DriverControlsTest, ANodeWithoutControlsHasAnEmptyList) {
  auto bare = CameraAt("/dev/video2");
  ASSERT_TRUE(bare);
  // The vector starts with one entry to show that a successful call with no controls empties it.
  std::vector<OxDriverControl> controls(1);
  EXPECT_EQ(OxGetDriverControls(bare, controls), 0);
  EXPECT_TRUE(controls.empty());
}

TEST_F(DriverControlsTest, FailuresLeaveTheListUntouched) {
  std::vector<OxDriverControl> controls(3);
  // A null camera fails before anything is written.
  EXPECT_EQ(OxGetDriverControls(nullptr, controls), -1);
  EXPECT_EQ(controls.size(), 3u);

  // The driver fails the walk.
  ASSERT_EQ(board->FailNextIoctls("/dev/video0", 3, EIO), 0);
  // Three failing ioctls with EIO break the walk partway, and the caller's three entries survive.
  EXPECT_EQ(OxGetDriverControls(camera, controls), -1);
  EXPECT_EQ(controls.size(), 3u);

  // Unplugged: the node is gone.
  ASSERT_EQ(board->RemovePath("/dev/video0"), 0);
  // After unplugging, the node no longer exists and the call fails without changing the list.
  EXPECT_EQ(OxGetDriverControls(camera, controls), -1);
  EXPECT_EQ(controls.size(), 3u);
}

}  // namespace
