// A ZEPS camera's register items over I2C at the record's address, and the
// refusals it makes before touching the module.
#include <string>

#include "families/zeps/OxZEPSCamera.h"
#include "support/ZepsModule.h"

namespace {

using ZepsModuleTest = ZepsModuleFixture<OxZEPSCamera>;

TEST_F(ZepsModuleTest, ResetFrameCountSetsBitNineOfTheCounterRegister) {
  // Clearing 0x318E first makes the reset write exactly 0x0200, bit nine alone. 0x3184 is read
  // beforehand so the test can show the reset leaves it unchanged.
  SetRegister(0x318E, 0x0000);
  const uint16_t control = Register(0x3184);
  Forget();
  ASSERT_EQ(camera->ResetFrameCount(), 0);
  const auto transfers = adapter->Bus().Log();
  ASSERT_FALSE(transfers.empty());
  const auto& write = transfers.back().messages;
  ASSERT_EQ(write.size(), 1u);
  // One write message: the register address high byte first, then the value 0x0200 high byte
  // first.
  EXPECT_EQ(write[0].data, (std::vector<uint8_t>{0x31, 0x8E, 0x02, 0x00}));
  EXPECT_EQ(Register(0x3184), control) << "the timestamp's register is left alone";
}

TEST_F(ZepsModuleTest, RegisterItemsReadTheController) {
  OX_SENSOR_MODE mode = OX_SENSOR_MODE_STANDBY;
  ASSERT_EQ(camera->GetSensorWorkMode(mode), 0);
  EXPECT_EQ(mode, OX_SENSOR_MODE_ACTIVE);
  ASSERT_EQ(camera->SetThroughPut(0x1234), 0);
  EXPECT_EQ(Register(0x3108), 0x1234);
  std::string version;
  ASSERT_EQ(camera->GetZEPSFirmwareVersion(version), 0);
  EXPECT_EQ(version, "24.07.01.01");
}

TEST_F(ZepsModuleTest, RefusalsTouchNothing) {
  int value = 42;
  int autoFlag = 7;
  // Each call in this test is refused by a check in the camera before any I2C transfer, which the
  // TransferCount check at the end confirms.
  EXPECT_EQ(camera->GetJPEGQuality(value, autoFlag), -1);
  // The refused getter leaves its output as it was.
  EXPECT_EQ(value, 42);
  // Only 0 to 3 pass the flip check: 4 and -1 fail without any log line.
  EXPECT_EQ(camera->SetFlip(4), -1);
  EXPECT_EQ(camera->SetFlip(-1), -1);
  EXPECT_EQ(log.Text(), "") << "a flip out of range is refused silently";
  // Gain accepts 1 to 255 and contrast -5 to 5; both refusals log the value and the range.
  EXPECT_EQ(camera->SetGain(300), -1);
  EXPECT_TRUE(log.Logged("error", "SetGain", "Gain out of range: 300 (valid range: 1 ~ 255)"))
      << log.Text();
  EXPECT_EQ(camera->SetContrast(5.5), -1);
  EXPECT_TRUE(
      log.Logged("error", "SetContrast", "Contrast out of range: 5.5 (valid range: -5 ~ 5)"))
      << log.Text();
  EXPECT_EQ(TransferCount(), 0u);
}

TEST_F(ZepsModuleTest, TheProfileFlagIsTheHighByteOf0x3178) {
  // Debug level is needed for the readback line checked below.
  OxLogger::SetLogLevel(OX_LOG_LEVEL_DEBUG);
  // A low byte of 0x55 shows that the flag write keeps the low byte while it replaces the high
  // byte with 0x02.
  SetRegister(0x3178, 0x0155);
  const uint8_t low = Register(0x3178) & 0xFF;
  Forget();
  ASSERT_EQ(camera->SetOSPProfileFlag(OX_OSP_PROFILE_FLAG_RESET), 0) << log.Text();
  std::vector<std::vector<uint8_t>> writes;
  for (const auto& transfer : Transfers()) {
    // Keeps single-message writes only, dropping reads and combined transfers.
    if (transfer.messages.size() == 1 && !transfer.messages[0].read) {
      writes.push_back(transfer.messages[0].data);
    }
  }
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back(), (std::vector<uint8_t>{0x31, 0x78, 0x02, low}));
  EXPECT_TRUE(log.Contains("readback 0x3178:0x02")) << log.Text();
  OX_OSP_PROFILE_FLAG flag{};
  ASSERT_EQ(camera->GetOSPProfileFlag(flag), 0);
  EXPECT_EQ(flag, OX_OSP_PROFILE_FLAG_RESET);
}

TEST_F(ZepsModuleTest, AClosedCameraReachesNoControl) {
  camera->Close();
  double contrast = 0;
  int autoFlag = 0;
  EXPECT_EQ(camera->GetContrast(contrast, autoFlag), -1);
  EXPECT_EQ(camera->SetTriggerMode(1), -1);
  uint8_t fps = 0;
  EXPECT_EQ(camera->GetMaxFPS(fps), -1);
}

TEST_F(ZepsModuleTest, EHDRSettingsAreAP1302RegistersBehindTheController) {
  // The board's module carries an AR0234, without eHDR.
  EXPECT_EQ(camera->SeteHDRAtmWeight(1.0), -1);
  EXPECT_TRUE(
      log.Logged("error", "SeteHDRAtmWeight", "eHDR ATM Weight is not supported on this device."))
      << log.Text();
  EXPECT_EQ(TransferCount(), 0u);

  // The same module named for an AR0821 has it.
  auto record = ZepsModuleRecord(*board);
  // Only the device name changes, and that is enough for the camera to offer eHDR.
  record.deviceName = "ZEPS-AR0821";
  OxZEPSCamera eHDRCamera(record);
  ASSERT_EQ(eHDRCamera.Open(), 0);
  ASSERT_EQ(eHDRCamera.SeteHDRAtmMax(2.0), 0);
  Forget();
  // A weight above the maximum set just before is refused, and the message gives both numbers.
  EXPECT_EQ(eHDRCamera.SeteHDRAtmWeight(3.0), -1);
  EXPECT_TRUE(
      log.Logged("error", "SeteHDRAtmWeight", "eHDR ATM Weight (3) cannot exceed eHDR ATM Max (2)"))
      << log.Text();
  ASSERT_EQ(eHDRCamera.SeteHDRAtmWeight(1.5), 0);
  const auto transfers = adapter->Bus().Log();
  ASSERT_FALSE(transfers.empty());
  // The last two bytes are 1.5 × 4096 = 0x1800, the same encoding as the controls test's
  // saturation.
  EXPECT_EQ(transfers.back().messages[0].data,
            (std::vector<uint8_t>{0xF0, 0x00, 0x53, 0x2E, 0x18, 0x00}));
}

TEST(ZepsStandbyTest, ResetsInStandbyAreRefused) {
  cameraInfo record;
  // The module starts in standby mode.
  auto adapter = InstallLoneModule("{work-mode: standby}", record);
  ASSERT_TRUE(adapter);
  OxZEPSCamera camera(record);
  ASSERT_EQ(camera.Open(), 0);
  adapter->Bus().ClearLog();
  LogCapture log;
  EXPECT_EQ(camera.ResetFrameCount(), -1);
  EXPECT_TRUE(log.Logged("error", "ResetFrameCount",
                         "Fail to reset the Frame Count. Camera is in standby mode."))
      << log.Text();
  // The reset reads the work mode once and stops, so no write reaches the counter.
  EXPECT_EQ(adapter->Bus().Log().size(), 1u) << "only the work mode is read";
}

TEST(ZepmImuTest, TheImuIsReachedThroughTheControllerOnItsBus) {
  cameraInfo record;
  auto adapter = InstallLoneModule("{kind: QBM}", record);
  ASSERT_TRUE(adapter);
  // The IMU calls work only with product type M; the second camera below is typed S on the same
  // module and refuses without any bus traffic.
  record.productType = OX_CAMERA_PRODUCT_M;
  OxZEPSCamera camera(record);
  ASSERT_EQ(camera.Open(), 0);
  ASSERT_EQ(camera.EnableIMUMode(OX_IMU_MODE_1), 0);
  std::vector<float> acceleration;
  ASSERT_EQ(camera.GetIMUAccData(acceleration, OX_IMU_SELF_TEST_NORMAL), 0);
  EXPECT_EQ(acceleration.size(), 3u);
  float celsius = 0;
  EXPECT_EQ(camera.GetIMUTemperature(celsius), 0);

  // The same module recorded as a ZEPS has no IMU to the camera.
  record.productType = OX_CAMERA_PRODUCT_S;
  OxZEPSCamera zeps(record);
  ASSERT_EQ(zeps.Open(), 0);
  adapter->Bus().ClearLog();
  EXPECT_EQ(zeps.GetIMUTemperature(celsius), -1);
  EXPECT_TRUE(adapter->Bus().Log().empty());
}

}  // namespace
