/*
 * Drives UVCCameraControlLinux against the default virtual board installed as the platform. Every
 * test builds a control on a device path and calls its V4L2 and extension-unit operations. Faults
 * armed on a node's ioctls show whether a call was sent. A request was sent exactly when it used
 * up the armed fault, and it was held back when the fault is still waiting afterwards.
 */
#include "camera/control/UVCCameraControlLinux.h"

#include <gtest/gtest.h>

#include <variant>

#include "platform/Platform.h"
#include "virtual/Board.h"

namespace {

class UVCCameraControlTest : public testing::Test {
 protected:
  void SetUp() override {
    // The raw pointer is taken before the board is moved into the platform, because the unique
    // pointer is empty after the move. The pointer is used only to arm faults.
    auto made = ox::virt::LoadDefaultBoard();
    board = made.get();
    ox::platform::Install(std::move(made));
  }

  // Only the device path is filled in, so the control opens that node and nothing else.
  static cameraInfo Node(const std::string& path) {
    cameraInfo info;
    info.devicePath = path;
    return info;
  }

  // Whether the next ioctl on the webcam's node still meets the fault armed
  // before: only then did the calls in between send nothing.
  bool NothingSentSinceArming(UVCCameraControlLinux& control) {
    v4l2_control brightness{V4L2_CID_BRIGHTNESS, 0};
    // Cleared first, so that an EIO left over from an earlier call cannot pass for the armed
    // fault.
    errno = 0;
    return control.GetV4L2Control(&brightness) == -1 && errno == EIO &&
           control.GetV4L2Control(&brightness) == 0;
  }

  ox::virt::VirtualPlatform* board = nullptr;
};

TEST_F(UVCCameraControlTest, ControlsReachTheNode) {
  UVCCameraControlLinux control(Node("/dev/video0"));
  v4l2_control gain{V4L2_CID_GAIN, 40};
  ASSERT_EQ(control.SetV4L2Control(&gain), 0);
  gain.value = 0;
  ASSERT_EQ(control.GetV4L2Control(&gain), 0);
  EXPECT_EQ(gain.value, 40);
  v4l2_queryctrl query{};
  query.id = V4L2_CID_GAIN;
  ASSERT_EQ(control.QueryV4L2Control(&query), 0);
  EXPECT_EQ(query.maximum, 100);
}

TEST_F(UVCCameraControlTest, ExtensionUnitQueryOfTheWrongDirectionSendsNothing) {
  UVCCameraControlLinux control(Node("/dev/video0"));
  uint8_t data[4] = {};
  uvc_xu_control_query get{3, 1, UVC_GET_CUR, sizeof data, data};
  uvc_xu_control_query set{3, 1, UVC_SET_CUR, sizeof data, data};
  uvc_xu_control_query length{3, 1, UVC_GET_LEN, sizeof data, data};
  // One fault is armed, and then every query goes in the wrong direction for its call. A get
  // refuses SET_CUR and GET_LEN, and a set refuses GET_CUR, GET_LEN and null. If any of them
  // reached the node it would take the fault.
  ASSERT_EQ(board->FailNextIoctls("/dev/video0", 1, EIO), 0);
  EXPECT_EQ(control.GetExtensionUnit(&set), -1);
  EXPECT_EQ(control.GetExtensionUnit(&length), -1);
  EXPECT_EQ(control.SetExtensionUnit(&get), -1);
  EXPECT_EQ(control.SetExtensionUnit(&length), -1);
  EXPECT_EQ(control.SetExtensionUnit(static_cast<uvc_xu_control_query*>(nullptr)), -1);
  EXPECT_TRUE(NothingSentSinceArming(control));
}

TEST_F(UVCCameraControlTest, ExtensionUnitQueryOfTheRightDirectionIsSent) {
  UVCCameraControlLinux control(Node("/dev/video0"));
  uint8_t data[4] = {};
  uvc_xu_control_query get{3, 1, UVC_GET_CUR, sizeof data, data};
  // The same armed fault is used up by a GET_CUR query, which shows that a query going the right
  // way is sent and that its errno comes back to the caller.
  ASSERT_EQ(board->FailNextIoctls("/dev/video0", 1, EIO), 0);
  EXPECT_EQ(control.GetExtensionUnit(&get), -1);
  EXPECT_EQ(errno, EIO);
}

TEST_F(UVCCameraControlTest, I2CRequestsDoNotApply) {
  UVCCameraControlLinux control(Node("/dev/video0"));
  i2c_rdwr_ioctl_data transfer{};
  EXPECT_EQ(control.I2CWrite(&transfer), -1);
  EXPECT_EQ(control.I2CRead(&transfer), -1);
  // The extension-unit calls take a variant argument, and an I2C transfer given to them throws
  // std::bad_variant_access instead of returning -1.
  EXPECT_THROW(control.SetExtensionUnit(&transfer), std::bad_variant_access);
  EXPECT_THROW(control.GetExtensionUnit(&transfer), std::bad_variant_access);
}

TEST_F(UVCCameraControlTest, MissingNodeFailsEveryOperation) {
  // This node is absent from the default board, so every operation fails with -1.
  UVCCameraControlLinux control(Node("/dev/video42"));
  v4l2_control brightness{V4L2_CID_BRIGHTNESS, 0};
  v4l2_queryctrl query{};
  query.id = V4L2_CID_BRIGHTNESS;
  uint8_t data[2] = {};
  uvc_xu_control_query get{3, 1, UVC_GET_CUR, sizeof data, data};
  uvc_xu_control_query set{3, 1, UVC_SET_CUR, sizeof data, data};
  EXPECT_EQ(control.SetV4L2Control(&brightness), -1);
  EXPECT_EQ(control.GetV4L2Control(&brightness), -1);
  EXPECT_EQ(control.QueryV4L2Control(&query), -1);
  EXPECT_EQ(control.GetExtensionUnit(&get), -1);
  EXPECT_EQ(control.SetExtensionUnit(&set), -1);
}

}  // namespace
