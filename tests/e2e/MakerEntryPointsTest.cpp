// The frame of the maker cameras' entry points: the empty handle, a camera
// of the wrong kind, and the failures that say why.
#include <functional>

#include "e2e/MakerBoard.h"

namespace {

using maker_test::kQbm;
using maker_test::kQbs;
using maker_test::kWebcam;
using maker_test::MakerBoard;

// `name` labels failures and is also the function name the library is expected to put in its error
// text.
struct EntryPoint {
  const char* name;
  std::function<int(std::shared_ptr<OxCamera>)> call;
};

// Every maker entry point, called with harmless arguments.
std::vector<EntryPoint> MakerEntryPoints() {
  // The lambdas capture nothing, so their outputs and inputs are static locals that outlive this
  // call and are shared by every call and every test.
  static uint16_t word = 0;
  static uint8_t byte = 0;
  static uint32_t exposure = 0;
  static int value = 0, automatic = 0, width = 0, height = 0;
  static float number = 0;
  static std::string text, other;
  static std::vector<float> values;
  static OX_SENSOR_MODE mode;
  static OX_MCU_TYPE mcu;
  static OxIntrinsics intrinsics{};
  static OX_OSP_PROFILE_FLAG flag;
  static OxImuIspu ispu;
  static uint8_t buffer[4];
  static std::unique_ptr<OxHeaderV2> v2;
  static std::unique_ptr<OxHeaderV3> v3;
  // Each name must match the called function exactly, since the tests build the expected log lines
  // from it.
  return {
      {"OxAP1302I2CRead", [](auto c) { return OxAP1302I2CRead(c, 0x0000, word); }},
      {"OxAP1302I2CWrite", [](auto c) { return OxAP1302I2CWrite(c, 0x0000, 1); }},
      {"OxAP1302SensorRegisterRead",
       [](auto c) { return OxAP1302SensorRegisterRead(c, 0x20, 0x3000, word); }},
      {"OxAP1302SensorRegisterWrite",
       [](auto c) { return OxAP1302SensorRegisterWrite(c, 0x20, 0x3000, 1); }},
      {"OxGetSensorUniqueID", [](auto c) { return OxGetSensorUniqueID(c, text); }},
      {"OxGenericI2CRead", [](auto c) { return OxGenericI2CRead(c, 0x48, 2, 0x3000, 2, buffer); }},
      {"OxGenericI2CWrite",
       [](auto c) { return OxGenericI2CWrite(c, 0x48, 2, 0x3108, 2, buffer); }},
      {"OxIsEHDRSupported", [](auto c) { return OxIsEHDRSupported(c); }},
      {"OxGetThroughPut", [](auto c) { return OxGetThroughPut(c, word); }},
      {"OxSetThroughPut", [](auto c) { return OxSetThroughPut(c, 0); }},
      {"OxGetMaxFPS", [](auto c) { return OxGetMaxFPS(c, byte); }},
      {"OxSetMaxFPS", [](auto c) { return OxSetMaxFPS(c, 30); }},
      {"OxGetCurrentGain", [](auto c) { return OxGetCurrentGain(c, byte); }},
      {"OxGetCurrentExposure", [](auto c) { return OxGetCurrentExposure(c, exposure); }},
      {"OxGetFrameCount", [](auto c) { return OxGetFrameCount(c, byte); }},
      {"OxResetFrameCount", [](auto c) { return OxResetFrameCount(c); }},
      {"OxGetTimestamp", [](auto c) { return OxGetTimestamp(c, number); }},
      {"OxResetTimestamp", [](auto c) { return OxResetTimestamp(c); }},
      {"OxGetSensorWorkMode", [](auto c) { return OxGetSensorWorkMode(c, mode); }},
      {"OxGetSensorFormat", [](auto c) { return OxGetSensorFormat(c, width, height, text); }},
      {"OxSetISPImageProcessing",
       [](auto c) { return OxSetISPImageProcessing(c, OX_ISP_GAIN, 1); }},
      {"OxGetISPImageProcessing",
       [](auto c) { return OxGetISPImageProcessing(c, OX_ISP_GAIN, value, automatic); }},
      {"OxGetISPImageProcessingRange",
       [](auto c) {
         // One `value` takes all four range outputs, because only the return code and the log
         // matter here.
         return OxGetISPImageProcessingRange(c, OX_ISP_GAIN, value, value, value, value);
       }},
      {"OxSetISPImageProcessingDefault", [](auto c) { return OxSetISPImageProcessingDefault(c); }},
      {"OxGetZEPSFirmwareVersion", [](auto c) { return OxGetZEPSFirmwareVersion(c, text); }},
      {"OxGetMCUType", [](auto c) { return OxGetMCUType(c, mcu); }},
      {"OxCheckProduct", [](auto c) { return OxCheckProduct(c, text, other); }},
      {"OxGetHeaderVersion", [](auto c) { return OxGetHeaderVersion(c); }},
      {"OxGetBootdataHeaderV2", [](auto c) { return OxGetBootdataHeaderV2(c, v2); }},
      {"OxGetBootdataHeaderV3", [](auto c) { return OxGetBootdataHeaderV3(c, v3); }},
      {"OxGetSensorFirmwareVersion", [](auto c) { return OxGetSensorFirmwareVersion(c, text); }},
      {"OxGetIntrinsics", [](auto c) { return OxGetIntrinsics(c, intrinsics); }},
      {"OxWriteIntrinsics", [](auto c) { return OxWriteIntrinsics(c, intrinsics); }},
      {"OxWriteIntrinsicsFromBinary",
       [](auto c) { return OxWriteIntrinsicsFromBinary(c, "/nonexistent"); }},
      {"OxFlashProductInfo", [](auto c) { return OxFlashProductInfo(c, "/nonexistent"); }},
      {"OxUpgradeSensorFW", [](auto c) { return OxUpgradeSensorFW(c, "/nonexistent", {}); }},
      {"OxExportSensorConfig",
       [](auto c) { return OxExportSensorConfig(c, "/nonexistent/x.bin"); }},
      {"OxGetOSPProfileConfig", [](auto c) { return OxGetOSPProfileConfig(c, text); }},
      {"OxGetOSPProfileFlag", [](auto c) { return OxGetOSPProfileFlag(c, flag); }},
      {"OxSetOSPProfileFlag",
       [](auto c) { return OxSetOSPProfileFlag(c, OX_OSP_PROFILE_FLAG_RESET); }},
      {"OxEnableIMUMode", [](auto c) { return OxEnableIMUMode(c, OX_IMU_MODE_0); }},
      {"OxRebootIMUMode", [](auto c) { return OxRebootIMUMode(c, OX_IMU_MODE_0); }},
      {"OxGetIMUAccData",
       [](auto c) { return OxGetIMUAccData(c, values, OX_IMU_SELF_TEST_NORMAL); }},
      {"OxGetIMUGyrData",
       [](auto c) { return OxGetIMUGyrData(c, values, OX_IMU_SELF_TEST_NORMAL); }},
      {"OxGetIMUTemperature", [](auto c) { return OxGetIMUTemperature(c, number); }},
      {"OxGetIMUSensorTime", [](auto c) { return OxGetIMUSensorTime(c, number); }},
      {"OxGetISPUData", [](auto c) { return OxGetISPUData(c, ispu); }},
      {"OxGetUSBFirmwareVersion", [](auto c) { return OxGetUSBFirmwareVersion(c, text); }},
      {"OxResetUVC", [](auto c) { return OxResetUVC(c); }},
      {"OxGotoUSBProgramMode", [](auto c) { return OxGotoUSBProgramMode(c); }},
  };
}

// The fixture inherits MakerBoard's set-up: the default board is installed, the level is trace and
// the capture is attached.
class MakerEntryPointsTest : public MakerBoard {};

TEST_F(MakerEntryPointsTest, EmptyHandleIsNamed) {
  for (const auto& entry : MakerEntryPoints()) {
    // Cleared per entry point so that Contains sees only this call's lines.
    log.Clear();
    // A null handle must give -1 and an error naming the entry point itself.
    EXPECT_EQ(entry.call(nullptr), -1) << entry.name;
    EXPECT_TRUE(log.Contains(std::string("[error] ") + entry.name + ": Invalid Camera Pointer\n"))
        << entry.name << ": " << log.Text();
  }
}

TEST_F(MakerEntryPointsTest, WebcamCannotSupportThem) {
  // The webcam at list position 3 is a camera of the wrong kind for every maker entry point.
  auto webcam = Open(kWebcam);
  for (const auto& entry : MakerEntryPoints()) {
    log.Clear();
    EXPECT_EQ(entry.call(webcam), -1) << entry.name;
    // The refusal names the camera and then the entry point, e.g. "[error] HD Webcam: Cannot
    // Support this Function: OxGetMaxFPS".
    EXPECT_TRUE(log.Contains(std::string("[error] HD Webcam: Cannot Support this Function: ") +
                             entry.name + "\n"))
        << entry.name << ": " << log.Text();
  }
}

// No maker entry point fails without saying why.
TEST_F(MakerEntryPointsTest, NoneFailsWithoutAWord) {
  // Both maker cameras are checked, because entry points succeed or fail differently on each.
  for (int index : {kQbs, kQbm}) {
    auto camera = Open(index);
    for (const auto& entry : MakerEntryPoints()) {
      log.Clear();
      // Calls that succeed are skipped; only failures must leave an error or a warning behind.
      if (entry.call(camera) >= 0) continue;
      EXPECT_TRUE(log.Contains("[error] ") || log.Contains("[warning] "))
          << entry.name << " on camera " << index;
    }
  }
}

TEST_F(MakerEntryPointsTest, ProgramModeAliasWarnsThenGoesToTheBridge) {
  auto camera = Open(kQbs);
  auto& module = Module(kQbs);
  // Clears the bridge's and bus's records and the capture, so lines from opening the camera cannot
  // satisfy the checks below.
  Forget(module);
  EXPECT_EQ(OxGotoFX3ProgramMode(camera), 0);
  // The warning carries the function in brackets followed by a second bracketed tag, so only the
  // fixed parts are matched.
  EXPECT_TRUE(log.Contains("[warning] [OxGotoFX3ProgramMode]["));
  EXPECT_TRUE(
      log.Contains("] OxGotoFX3ProgramMode is deprecated, use OxGotoUSBProgramMode instead"));
  // After the warning the call still reaches the module, whose bridge is left in its bootloader.
  EXPECT_TRUE(module.Bridge().InBootloader());

  log.Clear();
  EXPECT_EQ(OxGotoFX3ProgramMode(Open(kWebcam)), -1);
  // The refusal names OxGotoUSBProgramMode rather than the alias, which shows the alias forwards
  // before the camera kind is checked.
  EXPECT_TRUE(log.Contains("HD Webcam: Cannot Support this Function: OxGotoUSBProgramMode"));
}

TEST_F(MakerEntryPointsTest, ResetOSPProfileConfigStopsAtTheFirstRefusal) {
  EXPECT_EQ(OxResetOSPProfileConfig(nullptr), -1);
  EXPECT_TRUE(log.Contains("OxResetOSPProfileConfig: Invalid Camera Pointer"));

  log.Clear();
  EXPECT_EQ(OxResetOSPProfileConfig(Open(kWebcam)), -1);
  // On the webcam the reset is refused at its OxSetISPImageProcessingDefault step.
  EXPECT_TRUE(
      log.Contains("HD Webcam: Cannot Support this Function: OxSetISPImageProcessingDefault"));
  // No OxSetOSPProfileFlag line means no step after the refused one ran.
  EXPECT_FALSE(log.Contains("OxSetOSPProfileFlag"));
}

TEST_F(MakerEntryPointsTest, EHDRSupportFollowsTheProduct) {
  // Both cameras answer with 0 or 1, not -1, and the answer differs by product.
  EXPECT_EQ(OxIsEHDRSupported(Open(kQbs)), 0);              // product id 0c31
  EXPECT_EQ(OxIsEHDRSupported(Open(maker_test::kQbm)), 1);  // product id 0821
}

TEST_F(MakerEntryPointsTest, CheckProductAnnouncesItself) {
  std::string product;
  std::string color;
  EXPECT_EQ(OxCheckProduct(Open(kQbs), product, color), 0);
  // The info line opens with the function in brackets and a further tag, so the message is matched
  // separately.
  EXPECT_TRUE(log.Contains("[info] [OxCheckProduct]["));
  EXPECT_TRUE(log.Contains("] Start check produce name and color type"));
}

}  // namespace
