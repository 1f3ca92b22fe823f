// No exception leaves an entry point: with a board whose every answer
// throws, each Ox* call returns its failure and the program goes on.
#include <gtest/gtest.h>
#include <orvanesdk/OrvaneSDK.h>
#include <stdlib.h>

#include <cerrno>
#include <functional>
#include <stdexcept>
#include <thread>

#include "support/ForwardingPlatform.h"
#include "support/LogCapture.h"
#include "virtual/Board.h"

namespace {

// Throws from every request made on the thread that armed it, as a device
// simulation or an allocation might deep inside a call. Other threads
// (GStreamer's) are left alone: they are not an entry point's.
class ThrowingPlatform : public ForwardingPlatform {
 public:
  using ForwardingPlatform::ForwardingPlatform;

  // Until Arm is called, armedThread is a default-constructed id, which equals no running thread,
  // so no request throws.
  void Arm() { armedThread = std::this_thread::get_id(); }

  // Every override calls Throw first, so the forwarded request runs only on other threads or
  // before Arm.
  std::optional<std::vector<std::string>> ListDirectory(const std::string& path) override {
    Throw();
    return ForwardingPlatform::ListDirectory(path);
  }
  PathStatus Stat(const std::string& path) override {
    Throw();
    return ForwardingPlatform::Stat(path);
  }
  std::optional<std::string> ReadFile(const std::string& path) override {
    Throw();
    return ForwardingPlatform::ReadFile(path);
  }
  int Open(const std::string& path, int flags) override {
    Throw();
    return ForwardingPlatform::Open(path, flags);
  }
  int Ioctl(int fd, unsigned long request, void* argument) override {
    Throw();
    return ForwardingPlatform::Ioctl(fd, request, argument);
  }
  GstElement* MakeElement(const std::string& factory, const std::string& name) override {
    Throw();
    return ForwardingPlatform::MakeElement(factory, name);
  }

 private:
  // Compares against the armed thread only, so GStreamer's threads keep reaching the board
  // unharmed.
  void Throw() const {
    if (std::this_thread::get_id() == armedThread) throw std::runtime_error("device on fire");
  }

  std::thread::id armedThread;
};

using Camera = std::shared_ptr<OxCamera>;

// The name is used only in failure messages; the call takes the camera by reference.
struct EntryPoint {
  const char* name;
  std::function<int(Camera&)> call;
};

// Every call runs on one camera opened beforehand, with OxClose last so that all the others meet
// an open camera. Inputs are zeros, defaults or /nonexistent paths, because only the return code
// and whether an exception escapes are checked.
const EntryPoint kCameraEntryPoints[] = {
    {"OxOpen", [](Camera& c) { return OxOpen(c); }},
    {"OxGetFormatList",
     [](Camera& c) {
       std::vector<OxFormat> formats;
       return OxGetFormatList(c, formats);
     }},
    {"OxSetFormat", [](Camera& c) { return OxSetFormat(c, OxFormat{}); }},
    {"OxStartStreaming", [](Camera& c) { return OxStartStreaming(c); }},
    {"OxGetImage",
     [](Camera& c) {
       // A 16-byte buffer whose size is passed as the capacity.
       uint8_t frame[16];
       int size = 0;
       return OxGetImage(c, frame, sizeof frame, &size, 10);
     }},
    {"OxGetImageFd",
     [](Camera& c) {
       int fd = -1;
       return OxGetImageFd(c, &fd, 10);
     }},
    {"OxReleaseImageFd", [](Camera& c) { return OxReleaseImageFd(c, 99); }},
    {"OxStopStreaming", [](Camera& c) { return OxStopStreaming(c); }},
    {"OxGetUVCImageProcessing",
     [](Camera& c) {
       long value = 0;
       int automatic = 0;
       return OxGetUVCImageProcessing(c, OX_UVC_BRIGHTNESS, value, automatic);
     }},
    {"OxSetUVCImageProcessing",
     [](Camera& c) { return OxSetUVCImageProcessing(c, OX_UVC_BRIGHTNESS, 1, 0); }},
    {"OxGetUVCImageProcessingRange",
     [](Camera& c) {
       long min = 0, max = 0, step = 0, def = 0;
       return OxGetUVCImageProcessingRange(c, OX_UVC_BRIGHTNESS, min, max, step, def);
     }},
    {"OxGetUSBDeviceSpeed",
     [](Camera& c) {
       OX_USB_DEVICE_SPEED speed{};
       return OxGetUSBDeviceSpeed(c, speed);
     }},
    {"OxGetHardwareID",
     [](Camera& c) {
       std::string id;
       return OxGetHardwareID(c, id);
     }},
    {"OxSetISPImageProcessing",
     [](Camera& c) { return OxSetISPImageProcessing(c, OX_ISP_BRIGHTNESS, 1); }},
    {"OxGetISPImageProcessing",
     [](Camera& c) {
       int value = 0, automatic = 0;
       return OxGetISPImageProcessing(c, OX_ISP_BRIGHTNESS, value, automatic);
     }},
    {"OxGetISPImageProcessingRange",
     [](Camera& c) {
       int min = 0, max = 0, step = 0, def = 0;
       return OxGetISPImageProcessingRange(c, OX_ISP_EXPOSURE_TIME, min, max, step, def);
     }},
    {"OxSetISPImageProcessingDefault", [](Camera& c) { return OxSetISPImageProcessingDefault(c); }},
    {"OxIsEHDRSupported", [](Camera& c) { return OxIsEHDRSupported(c); }},
    {"OxGetThroughPut",
     [](Camera& c) {
       uint16_t value = 0;
       return OxGetThroughPut(c, value);
     }},
    {"OxSetThroughPut", [](Camera& c) { return OxSetThroughPut(c, 1); }},
    {"OxGetMaxFPS",
     [](Camera& c) {
       uint8_t fps = 0;
       return OxGetMaxFPS(c, fps);
     }},
    {"OxSetMaxFPS", [](Camera& c) { return OxSetMaxFPS(c, 30); }},
    {"OxGetCurrentGain",
     [](Camera& c) {
       uint8_t gain = 0;
       return OxGetCurrentGain(c, gain);
     }},
    {"OxGetCurrentExposure",
     [](Camera& c) {
       uint32_t exposure = 0;
       return OxGetCurrentExposure(c, exposure);
     }},
    {"OxGetFrameCount",
     [](Camera& c) {
       uint8_t count = 0;
       return OxGetFrameCount(c, count);
     }},
    {"OxResetFrameCount", [](Camera& c) { return OxResetFrameCount(c); }},
    {"OxGetTimestamp",
     [](Camera& c) {
       float seconds = 0;
       return OxGetTimestamp(c, seconds);
     }},
    {"OxResetTimestamp", [](Camera& c) { return OxResetTimestamp(c); }},
    {"OxGetSensorWorkMode",
     [](Camera& c) {
       OX_SENSOR_MODE mode{};
       return OxGetSensorWorkMode(c, mode);
     }},
    {"OxGetSensorFormat",
     [](Camera& c) {
       int width = 0, height = 0;
       std::string format;
       return OxGetSensorFormat(c, width, height, format);
     }},
    {"OxAP1302I2CRead",
     [](Camera& c) {
       uint16_t value = 0;
       return OxAP1302I2CRead(c, 0, value);
     }},
    {"OxAP1302I2CWrite", [](Camera& c) { return OxAP1302I2CWrite(c, 0x1000, 0); }},
    {"OxAP1302SensorRegisterRead",
     [](Camera& c) {
       uint16_t value = 0;
       return OxAP1302SensorRegisterRead(c, 0x20, 0x3000, value);
     }},
    {"OxAP1302SensorRegisterWrite",
     [](Camera& c) { return OxAP1302SensorRegisterWrite(c, 0x20, 0x3000, 0); }},
    {"OxGetSensorUniqueID",
     [](Camera& c) {
       std::string id;
       return OxGetSensorUniqueID(c, id);
     }},
    {"OxGenericI2CRead",
     [](Camera& c) {
       uint8_t bytes[2] = {};
       return OxGenericI2CRead(c, 0x48, 2, 0x3000, 2, bytes);
     }},
    {"OxGenericI2CWrite",
     [](Camera& c) {
       uint8_t bytes[2] = {};
       return OxGenericI2CWrite(c, 0x48, 2, 0x3000, 2, bytes);
     }},
    {"OxGetZEPSFirmwareVersion",
     [](Camera& c) {
       std::string version;
       return OxGetZEPSFirmwareVersion(c, version);
     }},
    {"OxGetMCUType",
     [](Camera& c) {
       OX_MCU_TYPE type{};
       return OxGetMCUType(c, type);
     }},
    {"OxCheckProduct",
     [](Camera& c) {
       std::string product, color;
       return OxCheckProduct(c, product, color);
     }},
    {"OxGetIntrinsics",
     [](Camera& c) {
       OxIntrinsics intrinsics{};
       return OxGetIntrinsics(c, intrinsics);
     }},
    {"OxWriteIntrinsics", [](Camera& c) { return OxWriteIntrinsics(c, OxIntrinsics{}); }},
    {"OxWriteIntrinsicsFromBinary",
     [](Camera& c) { return OxWriteIntrinsicsFromBinary(c, "/nonexistent"); }},
    {"OxFlashProductInfo", [](Camera& c) { return OxFlashProductInfo(c, "/nonexistent"); }},
    {"OxUpgradeSensorFW", [](Camera& c) { return OxUpgradeSensorFW(c, "/nonexistent", {}); }},
    {"OxExportSensorConfig", [](Camera& c) { return OxExportSensorConfig(c, "/nonexistent/x"); }},
    {"OxGetOSPProfileConfig",
     [](Camera& c) {
       std::string json;
       return OxGetOSPProfileConfig(c, json);
     }},
    {"OxGetOSPProfileFlag",
     [](Camera& c) {
       OX_OSP_PROFILE_FLAG flag{};
       return OxGetOSPProfileFlag(c, flag);
     }},
    {"OxSetOSPProfileFlag",
     [](Camera& c) { return OxSetOSPProfileFlag(c, OX_OSP_PROFILE_FLAG{}); }},
    {"OxResetOSPProfileConfig", [](Camera& c) { return OxResetOSPProfileConfig(c); }},
    {"OxEnableIMUMode", [](Camera& c) { return OxEnableIMUMode(c, OX_IMU_MODE{}); }},
    {"OxRebootIMUMode", [](Camera& c) { return OxRebootIMUMode(c, OX_IMU_MODE{}); }},
    {"OxGetIMUAccData",
     [](Camera& c) {
       std::vector<float> values;
       return OxGetIMUAccData(c, values, OX_IMU_SELF_TEST_MODE{});
     }},
    {"OxGetIMUGyrData",
     [](Camera& c) {
       std::vector<float> values;
       return OxGetIMUGyrData(c, values, OX_IMU_SELF_TEST_MODE{});
     }},
    {"OxGetIMUTemperature",
     [](Camera& c) {
       float celsius = 0;
       return OxGetIMUTemperature(c, celsius);
     }},
    {"OxGetIMUSensorTime",
     [](Camera& c) {
       float seconds = 0;
       return OxGetIMUSensorTime(c, seconds);
     }},
    {"OxGetISPUData",
     [](Camera& c) {
       OxImuIspu data{};
       return OxGetISPUData(c, data);
     }},
    {"OxGetUSBFirmwareVersion",
     [](Camera& c) {
       std::string version;
       return OxGetUSBFirmwareVersion(c, version);
     }},
    {"OxGetHeaderVersion", [](Camera& c) { return OxGetHeaderVersion(c); }},
    {"OxGetBootdataHeaderV3",
     [](Camera& c) {
       std::unique_ptr<OxHeaderV3> header;
       return OxGetBootdataHeaderV3(c, header);
     }},
    {"OxGetBootdataHeaderV2",
     [](Camera& c) {
       std::unique_ptr<OxHeaderV2> header;
       return OxGetBootdataHeaderV2(c, header);
     }},
    {"OxGetSensorFirmwareVersion",
     [](Camera& c) {
       std::string version;
       return OxGetSensorFirmwareVersion(c, version);
     }},
    {"OxResetUVC", [](Camera& c) { return OxResetUVC(c); }},
    {"OxGotoUSBProgramMode", [](Camera& c) { return OxGotoUSBProgramMode(c); }},
    {"OxGotoFX3ProgramMode", [](Camera& c) { return OxGotoFX3ProgramMode(c); }},
    {"OxClose", [](Camera& c) { return OxClose(c); }},
};

// The parameter is the discovery index passed to OxInitialCameraDevice.
class NoExceptionEscapes : public ::testing::TestWithParam<int> {};

// Every camera entry point, on the webcam and on the QBM camera (a maker's
// camera with every module feature), opened before the board turns bad.
TEST_P(NoExceptionEscapes, FromAnyCameraEntryPoint) {
  // Points the SDK at the source tree's data directory; the final 1 replaces any value that an
  // earlier test set.
  setenv("ORVANESDK_CONFIG_PATH", ORVANESDK_SOURCE_DATA_DIR, 1);
  // The throwing board forwards every request to the default virtual board until it is armed.
  auto board = std::make_unique<ThrowingPlatform>(ox::virt::LoadDefaultBoard());
  // Keeps a raw pointer before ownership moves into Install, since board is empty after the move
  // and Arm is still needed later.
  ThrowingPlatform* throwing = board.get();
  ox::platform::Install(std::move(board));
  // Discovery and OxOpen run before Arm, so they succeed on the unarmed board and only the loop's
  // calls meet throwing requests.
  Camera camera = OxInitialCameraDevice(GetParam());
  ASSERT_TRUE(camera);
  ASSERT_EQ(OxOpen(camera), 0);
  throwing->Arm();

  LogCapture log;
  for (const EntryPoint& entry : kCameraEntryPoints) {
    log.Clear();
    int result = 0;
    // The assignment inside EXPECT_NO_THROW keeps the return code; if an exception escaped, result
    // stays 0.
    EXPECT_NO_THROW(result = entry.call(camera)) << entry.name;
    // Reported under the name of the entry point that caught it (an entry
    // point may build on another), and never as a success.
    if (log.Contains(": internal error: device on fire")) {
      // A nonzero result is required only when the log shows that the exception was caught. Entry
      // points that never reach the board return whatever their own checks give.
      EXPECT_NE(result, 0) << entry.name;
    }
  }
}

// List positions 3 and 6: the webcam and the QBM camera after the three
// MIPI cameras.
INSTANTIATE_TEST_SUITE_P(Cameras, NoExceptionEscapes, ::testing::Values(3, 6));

// Arm is called before Install, so discovery's very first request throws. Discovery must then
// report 0 cameras, creating one must give null, and OxCheckDeviceAccess must return EIO and log
// under its own name.
TEST(NoExceptionEscapesDiscovery, FindsNothingAndCreatesNothing) {
  auto board = std::make_unique<ThrowingPlatform>(ox::virt::LoadDefaultBoard());
  board->Arm();
  ox::platform::Install(std::move(board));
  LogCapture log;
  std::vector<std::string> names{"left over"};
  // count starts at -1, so the 0 checked below must come from the call.
  int count = -1;
  EXPECT_NO_THROW(count = OxDiscoverCameraDevices(names));
  EXPECT_EQ(count, 0);
  Camera camera;
  EXPECT_NO_THROW(camera = OxInitialCameraDevice(0));
  EXPECT_FALSE(camera);
  int error = 0;
  EXPECT_NO_THROW(error = OxCheckDeviceAccess("/dev/video0"));
  EXPECT_EQ(error, EIO);
  EXPECT_TRUE(log.Contains("OxCheckDeviceAccess")) << log.Text();
}

}  // namespace
