// A generic USB camera through the public API on the default virtual board:
// USB identity, open and close, and the standard UVC controls.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/videodev2.h>
#include <orvanesdk/OrvaneSDK.h>
#include <stdlib.h>

#include "platform/Platform.h"
#include "support/CameraAt.h"
#include "support/LogCapture.h"
#include "virtual/Board.h"

namespace {

// Installs the default board for each test. Cameras are taken per test through Camera().
class GenericCameraTest : public testing::Test {
 protected:
  void SetUp() override {
    // The configuration path is set before the board so discovery reads the source tree's product
    // data.
    setenv("ORVANESDK_CONFIG_PATH", ORVANESDK_SOURCE_DATA_DIR, 1);
    auto made = ox::virt::LoadDefaultBoard();
    board = made.get();
    ox::platform::Install(std::move(made));
  }

  // The camera of a capture node, from a fresh discovery (the built-in
  // board's webcam by default).
  static std::shared_ptr<OxCamera> Camera(const std::string& node = "/dev/video0") {
    // EXPECT rather than ASSERT: a missing camera is reported and null is returned to the test.
    auto camera = CameraAt(node);
    EXPECT_TRUE(camera);
    return camera;
  }

  // A control's value as the device holds it, read past the library.
  int32_t DeviceControl(const std::string& node, uint32_t id) {
    // Opens the node through the installed platform, bypassing the library, so the value is what
    // the virtual device holds. If the ioctl fails, the expectation reports it and the 0 it was
    // initialised with is returned.
    auto& platform = ox::platform::Current();
    const int fd = platform.Open(node, O_RDWR);
    v4l2_control control{id, 0};
    EXPECT_EQ(platform.Ioctl(fd, VIDIOC_G_CTRL, &control), 0) << std::hex << id;
    platform.Close(fd);
    return control.value;
  }

  ox::virt::VirtualPlatform* board = nullptr;
};

TEST_F(GenericCameraTest, HardwareIdAndSpeedOfEachCamera) {
  struct Expected {
    std::string id;
    OX_USB_DEVICE_SPEED speed;
  };
  // The id is vid_ and pid_ as four lowercase hex digits each, joined by '&'. The webcam is high
  // speed and the two QB cameras are super speed.
  const Expected expected[] = {{"vid_1e45&pid_8022", OX_USB_SPEED_HIGH},
                               {"vid_2b03&pid_0c31", OX_USB_SPEED_SUPER},
                               {"vid_2b03&pid_0c21", OX_USB_SPEED_SUPER}};
  const char* const nodes[] = {"/dev/video0", "/dev/video2", "/dev/video4"};
  for (int i = 0; i < 3; ++i) {
    auto camera = Camera(nodes[i]);
    std::string id;
    OX_USB_DEVICE_SPEED speed = OX_USB_SPEED_UNKNOWN;
    EXPECT_EQ(OxGetHardwareID(camera, id), 0);
    EXPECT_EQ(id, expected[i].id);
    EXPECT_EQ(OxGetUSBDeviceSpeed(camera, speed), 0);
    EXPECT_EQ(speed, expected[i].speed) << i;
  }
}

TEST_F(GenericCameraTest, UnreadableVendorIdLeavesIdentityUnknown) {
  // RealPath resolves the sysfs link so the vendor file itself can be replaced.
  const auto idVendor = board->RealPath("/sys/class/video4linux/video0/device/../idVendor");
  ASSERT_TRUE(idVendor);
  ASSERT_EQ(board->RemovePath(*idVendor), 0);
  // 'z' is not a hex digit, so the vendor id cannot be parsed.
  ASSERT_EQ(board->AddFile(*idVendor, "1e4z\n"), 0);

  auto camera = Camera();
  std::string id = "untouched";
  // Preset values show the two failures differ: the id is cleared to "" and the speed is left as
  // it was.
  OX_USB_DEVICE_SPEED speed = OX_USB_SPEED_FULL;
  EXPECT_EQ(OxGetHardwareID(camera, id), -1);
  EXPECT_EQ(id, "");
  // Without its vendor id the camera's USB device cannot be told.
  EXPECT_EQ(OxGetUSBDeviceSpeed(camera, speed), -1);
  EXPECT_EQ(speed, OX_USB_SPEED_FULL);
}

TEST_F(GenericCameraTest, OpenCloseOpen) {
  auto camera = Camera();
  std::vector<OxFormat> first, second;
  ASSERT_EQ(OxOpen(camera), 0);
  ASSERT_EQ(OxGetFormatList(camera, first), 0);
  EXPECT_FALSE(first.empty());
  long value = 0;
  int flag = -1;
  EXPECT_EQ(OxGetUVCImageProcessing(camera, OX_UVC_CONTRAST, value, flag), 0);
  EXPECT_EQ(OxClose(camera), 0);

  LogCapture log;
  // After OxClose, calls that need the device fail and name the node in the log.
  EXPECT_EQ(OxGetFormatList(camera, second), -1);
  EXPECT_TRUE(log.Contains("[error] [GetFormatList][")) << log.Text();
  EXPECT_TRUE(log.Contains("] Camera is not open: /dev/video0\n")) << log.Text();
  EXPECT_EQ(OxGetUVCImageProcessing(camera, OX_UVC_CONTRAST, value, flag), -1);

  ASSERT_EQ(OxOpen(camera), 0);
  ASSERT_EQ(OxGetFormatList(camera, second), 0);
  EXPECT_EQ(second.size(), first.size());
  EXPECT_EQ(OxGetUVCImageProcessing(camera, OX_UVC_CONTRAST, value, flag), 0);
  // The webcam's contrast as the device reports it after reopening.
  EXPECT_EQ(value, 32);
  // Opening an open camera replaces what it holds.
  EXPECT_EQ(OxOpen(camera), 0);
  EXPECT_EQ(OxGetUVCImageProcessing(camera, OX_UVC_CONTRAST, value, flag), 0);
}

TEST_F(GenericCameraTest, CameraThatIsNotOpenRefusesStreamingAndControls) {
  auto camera = Camera();
  // Debug level is set before the capture starts.
  OxSetLogLevel(OX_LOG_LEVEL_DEBUG);
  LogCapture log;
  uint8_t buffer[16];
  int size = -7;
  long value = 5;
  int flag = 5;
  EXPECT_EQ(OxSetFormat(camera, OxFormat{0, 640, 480, 30, OX_IMAGE_FORMAT_YUY2}), -1);
  EXPECT_EQ(OxStartStreaming(camera), -1);
  // GetImage fails with -3 rather than -1, and leaves `size` as it was.
  EXPECT_EQ(OxGetImage(camera, buffer, &size, 10), -3);
  EXPECT_EQ(OxStopStreaming(camera), -1);
  EXPECT_EQ(size, -7);
  for (const char* operation : {"SetFormat", "StartStreaming", "GetImage", "StopStreaming"}) {
    EXPECT_TRUE(log.Contains(std::string("[error] [") + operation + "]")) << operation;
  }
  EXPECT_EQ(OxGetUVCImageProcessing(camera, OX_UVC_GAIN, value, flag), -1);
  // The failure log prints the property id (9 for gain) with value and flag 0, while the caller's
  // value stays 5.
  EXPECT_TRUE(log.Contains("GetUVCImageProcessing failed: PropID: 9, Value: 0, Flag: 0"))
      << log.Text();
  EXPECT_EQ(OxSetUVCImageProcessing(camera, OX_UVC_GAIN, 3, 0), -1);
  EXPECT_TRUE(log.Contains("SetUVCImageProcessing failed: PropID: 9, Value: 3, Flag: 0"));
  EXPECT_EQ(value, 5);
}

TEST_F(GenericCameraTest, FramesAsDescriptorsAreForMipiCamerasOnly) {
  auto camera = Camera();
  ASSERT_EQ(OxOpen(camera), 0);
  int fd = 99;
  // On a USB camera, asking for a frame descriptor gives -3 and leaves `fd` untouched; releasing
  // one gives -1.
  EXPECT_EQ(OxGetImageFd(camera, &fd, 10), -3);
  EXPECT_EQ(fd, 99);
  EXPECT_EQ(OxReleaseImageFd(camera, 3), -1);
}

TEST_F(GenericCameraTest, WhiteBalanceFlagOneLeavesTheTemperature) {
  auto camera = Camera();
  ASSERT_EQ(OxOpen(camera), 0);
  // Flag 0 turns automatic white balance off and writes the temperature.
  ASSERT_EQ(OxSetUVCImageProcessing(camera, OX_UVC_WHITE_BALANCE, 4000, 0), 0);
  EXPECT_EQ(DeviceControl("/dev/video0", V4L2_CID_AUTO_WHITE_BALANCE), 0);
  EXPECT_EQ(DeviceControl("/dev/video0", V4L2_CID_WHITE_BALANCE_TEMPERATURE), 4000);

  // Flag 1 turns automatic white balance on and ignores the value: the temperature stays 4000, not
  // 5000.
  ASSERT_EQ(OxSetUVCImageProcessing(camera, OX_UVC_WHITE_BALANCE, 5000, 1), 0);
  EXPECT_EQ(DeviceControl("/dev/video0", V4L2_CID_AUTO_WHITE_BALANCE), 1);
  EXPECT_EQ(DeviceControl("/dev/video0", V4L2_CID_WHITE_BALANCE_TEMPERATURE), 4000);

  long value = 0;
  int flag = 0;
  ASSERT_EQ(OxGetUVCImageProcessing(camera, OX_UVC_WHITE_BALANCE, value, flag), 0);
  EXPECT_EQ(flag, 1);
  // The get reports the automatic flag together with the temperature the device still holds.
  EXPECT_EQ(value, 4000);
}

TEST_F(GenericCameraTest, ExposureFlagFollowsTheAutomaticMode) {
  auto camera = Camera();
  ASSERT_EQ(OxOpen(camera), 0);
  long value = 0;
  int flag = -1;
  // The webcam starts in aperture priority, its automatic exposure.
  ASSERT_EQ(DeviceControl("/dev/video0", V4L2_CID_EXPOSURE_AUTO), V4L2_EXPOSURE_APERTURE_PRIORITY);
  ASSERT_EQ(OxGetUVCImageProcessing(camera, OX_UVC_EXPOSURE, value, flag), 0);
  EXPECT_EQ(flag, 1);

  // Flag 0 with 250 switches to manual exposure and writes the absolute value.
  ASSERT_EQ(OxSetUVCImageProcessing(camera, OX_UVC_EXPOSURE, 250, 0), 0);
  EXPECT_EQ(DeviceControl("/dev/video0", V4L2_CID_EXPOSURE_AUTO), V4L2_EXPOSURE_MANUAL);
  EXPECT_EQ(DeviceControl("/dev/video0", V4L2_CID_EXPOSURE_ABSOLUTE), 250);
  ASSERT_EQ(OxGetUVCImageProcessing(camera, OX_UVC_EXPOSURE, value, flag), 0);
  EXPECT_EQ(value, 250);
  EXPECT_EQ(flag, 0);

  // Back to automatic: the webcam refuses full auto (0) and takes aperture
  // priority instead.
  ASSERT_EQ(OxSetUVCImageProcessing(camera, OX_UVC_EXPOSURE, 0, 1), 0);
  EXPECT_EQ(DeviceControl("/dev/video0", V4L2_CID_EXPOSURE_AUTO), V4L2_EXPOSURE_APERTURE_PRIORITY);
  ASSERT_EQ(OxGetUVCImageProcessing(camera, OX_UVC_EXPOSURE, value, flag), 0);
  EXPECT_EQ(flag, 1);
}

// A camera that offers full auto, unlike the default board's webcam.
class FullAutoCameraTest : public GenericCameraTest {
 protected:
  // Replaces the fixture's board with one whose exposure-auto menu offers full auto (0), manual
  // (1) and aperture priority (3), with manual as the default.
  void SetUp() override {
    std::string error;
    auto made = ox::virt::LoadBoardText(R"yaml(
uvc-cameras:
  - card: Full Auto Cam
    controls:
      exposure-auto: {menu: [0, 1, 3], default: 1}
      exposure-absolute: {}
)yaml",
                                        error);
    ASSERT_TRUE(made) << error;
    ox::platform::Install(std::move(made));
  }
};

TEST_F(FullAutoCameraTest, FullAutoExposureIsUsedWhereTheCameraOffersIt) {
  auto camera = Camera();
  ASSERT_EQ(OxOpen(camera), 0);
  // Because full auto is in the menu, flag 1 selects it instead of aperture priority.
  ASSERT_EQ(OxSetUVCImageProcessing(camera, OX_UVC_EXPOSURE, 0, 1), 0);
  EXPECT_EQ(DeviceControl("/dev/video0", V4L2_CID_EXPOSURE_AUTO), V4L2_EXPOSURE_AUTO);
  long value = 0;
  int flag = 0;
  ASSERT_EQ(OxGetUVCImageProcessing(camera, OX_UVC_EXPOSURE, value, flag), 0);
  EXPECT_EQ(flag, 1);
}

TEST_F(GenericCameraTest, PropertyZeroIsBrightnessAndSeventeenIsRefused) {
  auto camera = Camera();
  ASSERT_EQ(OxOpen(camera), 0);
  // Property 0 maps to brightness, which the device then holds as -12.
  ASSERT_EQ(OxSetUVCImageProcessing(camera, OX_UVC_BRIGHTNESS, -12, 0), 0);
  EXPECT_EQ(DeviceControl("/dev/video0", V4L2_CID_BRIGHTNESS), -12);

  LogCapture log;
  long value = 3, min = 3, max = 3, step = 3, def = 3;
  int flag = 3;
  // 17 is past the last property id. It is refused by get, set and range alike, as is -1.
  const auto seventeen = static_cast<OX_UVC_IMAGE_PROPERTIES>(17);
  EXPECT_EQ(OxGetUVCImageProcessing(camera, seventeen, value, flag), -1);
  EXPECT_EQ(OxSetUVCImageProcessing(camera, seventeen, 1, 0), -1);
  EXPECT_EQ(OxGetUVCImageProcessingRange(camera, seventeen, min, max, step, def), -1);
  EXPECT_EQ(OxSetUVCImageProcessing(camera, static_cast<OX_UVC_IMAGE_PROPERTIES>(-1), 1, 0), -1);
  for (const char* operation :
       {"GetUVCImageProcessing", "SetUVCImageProcessing", "GetUVCImageProcessingRange"}) {
    EXPECT_TRUE(log.Contains(std::string("] ") + operation + " failed: PropID: 17\n"))
        << operation << "\n"
        << log.Text();
  }
  EXPECT_TRUE(log.Contains("] SetUVCImageProcessing failed: PropID: -1\n"));
  // The refused set did not reach the device.
  EXPECT_EQ(DeviceControl("/dev/video0", V4L2_CID_BRIGHTNESS), -12);
  // All six outputs started at 3. A sum of 18 shows that no failing call wrote any of them.
  EXPECT_EQ(value + min + max + step + def + flag, 6 * 3);
}

TEST_F(GenericCameraTest, RangeComesFromTheDevice) {
  auto camera = Camera();
  ASSERT_EQ(OxOpen(camera), 0);
  long min = 0, max = 0, step = 0, def = 0;
  // Brightness: -64 to 64, step 1, default 0.
  ASSERT_EQ(OxGetUVCImageProcessingRange(camera, OX_UVC_BRIGHTNESS, min, max, step, def), 0);
  EXPECT_EQ(std::vector<long>({min, max, step, def}), std::vector<long>({-64, 64, 1, 0}));
  ASSERT_EQ(OxGetUVCImageProcessingRange(camera, OX_UVC_WHITE_BALANCE, min, max, step, def), 0);
  // White balance ranges over the temperature control: 2800 to 6500, step 1, default 4600.
  EXPECT_EQ(std::vector<long>({min, max, step, def}), std::vector<long>({2800, 6500, 1, 4600}));
  // The webcam has no focus control.
  EXPECT_EQ(OxGetUVCImageProcessingRange(camera, OX_UVC_FOCUS, min, max, step, def), -1);
  long value = 0;
  int flag = 0;
  EXPECT_EQ(OxGetUVCImageProcessing(camera, OX_UVC_FOCUS, value, flag), -1);
}

}  // namespace
