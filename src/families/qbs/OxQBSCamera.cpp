#include "families/qbs/OxQBSCamera.h"

#include <array>
#include <utility>

#include "camera/isp/PropertyRegisters.h"
#include "common/ByteOrder.h"
#include "common/CompareVersions.h"
#include "log/OxLogger.h"

using ox::isp::GetProperty;
using ox::isp::SetProperty;

namespace {

constexpr uint8_t kControllerAddress = 0x48;
constexpr uint16_t kBootdataRegister = 0x4000;

// The frame-rate limit: the low byte of a controller register.
constexpr uint16_t kMaxFPS = 0x310A;

// The AP1302 behind the controller: a four-byte register address in the
// AP1302's 0xF000xxxx window.
constexpr uint8_t kAP1302AddressLength = 4;
constexpr uint32_t kAP1302Window = 0xF0000000;

// The automatic-gain exposure mode needs both firmwares to know it.
constexpr int kAutoGainMode = 2;
const char* const kAutoGainBridgeVersion = "24.07.03.01";
const char* const kAutoGainModuleVersion = "24.07.01.01";

}  // namespace

OxQBSCamera::OxQBSCamera(const cameraInfo& info)
    : OxOrvaneUVCCamera(info),
      controller(*this, kControllerAddress),
      eHDR(*this),
      moduleFirmware(*this, kControllerAddress) {
  ispAddress = kControllerAddress;
  bootdataAddress = kControllerAddress;
  bootdataRegister = kBootdataRegister;
  defaultFlip = 0;
}

// --- ISP properties: the controller's registers -------------------------------------

int OxQBSCamera::GetBrightness(double& value, int& autoFlag) {
  return GetProperty(controller, OX_ISP_BRIGHTNESS, value, autoFlag);
}
int OxQBSCamera::SetBrightness(double value) {
  return SetProperty(controller, OX_CALL_SITE, OX_ISP_BRIGHTNESS, value);
}
int OxQBSCamera::GetContrast(double& value, int& autoFlag) {
  return GetProperty(controller, OX_ISP_CONTRAST, value, autoFlag);
}
int OxQBSCamera::SetContrast(double value) {
  return SetProperty(controller, OX_CALL_SITE, OX_ISP_CONTRAST, value);
}
int OxQBSCamera::GetSaturation(double& value, int& autoFlag) {
  return GetProperty(controller, OX_ISP_SATURATION, value, autoFlag);
}
int OxQBSCamera::SetSaturation(double value) {
  return SetProperty(controller, OX_CALL_SITE, OX_ISP_SATURATION, value);
}
int OxQBSCamera::GetGamma(double& value, int& autoFlag) {
  return GetProperty(controller, OX_ISP_GAMMA, value, autoFlag);
}
int OxQBSCamera::SetGamma(double value) {
  return SetProperty(controller, OX_CALL_SITE, OX_ISP_GAMMA, value);
}
int OxQBSCamera::GetDenoise(double& value, int& autoFlag) {
  return GetProperty(controller, OX_ISP_DENOISE, value, autoFlag);
}
int OxQBSCamera::SetDenoise(double value) {
  return SetProperty(controller, OX_CALL_SITE, OX_ISP_DENOISE, value);
}
int OxQBSCamera::GetSharpness(double& value, int& autoFlag) {
  return GetProperty(controller, OX_ISP_SHARPNESS, value, autoFlag);
}
int OxQBSCamera::SetSharpness(double value) {
  return SetProperty(controller, OX_CALL_SITE, OX_ISP_SHARPNESS, value);
}
int OxQBSCamera::GetBacklightCompensation(double& value, int& autoFlag) {
  return GetProperty(controller, OX_ISP_BACKLIGHT_COMPENSATION, value, autoFlag);
}
int OxQBSCamera::SetBacklightCompensation(double value) {
  return SetProperty(controller, OX_CALL_SITE, OX_ISP_BACKLIGHT_COMPENSATION, value);
}
int OxQBSCamera::GetDigitalZoom(double& value, int& autoFlag) {
  return GetProperty(controller, OX_ISP_DIGITAL_ZOOM, value, autoFlag);
}
int OxQBSCamera::SetDigitalZoom(double value) {
  return SetProperty(controller, OX_CALL_SITE, OX_ISP_DIGITAL_ZOOM, value);
}
int OxQBSCamera::GetPan(double& value, int& autoFlag) {
  return GetProperty(controller, OX_ISP_PAN, value, autoFlag);
}
int OxQBSCamera::SetPan(double value) {
  return SetProperty(controller, OX_CALL_SITE, OX_ISP_PAN, value);
}
int OxQBSCamera::GetTilt(double& value, int& autoFlag) {
  return GetProperty(controller, OX_ISP_TILT, value, autoFlag);
}
int OxQBSCamera::SetTilt(double value) {
  return SetProperty(controller, OX_CALL_SITE, OX_ISP_TILT, value);
}
int OxQBSCamera::GetWhiteBalanceMode(int& value, int& autoFlag) {
  return GetProperty(controller, OX_ISP_WHITE_BALANCE_MODE, value, autoFlag);
}
int OxQBSCamera::SetWhiteBalanceMode(int value) {
  return SetProperty(controller, OX_CALL_SITE, OX_ISP_WHITE_BALANCE_MODE, value);
}
int OxQBSCamera::GetWhiteBalanceTemperature(int& value, int& autoFlag) {
  return GetProperty(controller, OX_ISP_WHITE_BALANCE_TEMPERATURE, value, autoFlag);
}
int OxQBSCamera::SetWhiteBalanceTemperature(int value) {
  return SetProperty(controller, OX_CALL_SITE, OX_ISP_WHITE_BALANCE_TEMPERATURE, value);
}
int OxQBSCamera::GetSpecialEffects(int& value, int& autoFlag) {
  return GetProperty(controller, OX_ISP_SPECIAL_EFFECT, value, autoFlag);
}
int OxQBSCamera::SetSpecialEffects(int value) {
  return SetProperty(controller, OX_CALL_SITE, OX_ISP_SPECIAL_EFFECT, value);
}
int OxQBSCamera::GetFlickMode(int& value, int& autoFlag) {
  return GetProperty(controller, OX_ISP_FLICK_MODE, value, autoFlag);
}
int OxQBSCamera::SetFlickMode(int value) {
  return SetProperty(controller, OX_CALL_SITE, OX_ISP_FLICK_MODE, value);
}
int OxQBSCamera::GetFlip(int& value, int& autoFlag) {
  return GetProperty(controller, OX_ISP_FLIP, value, autoFlag);
}
int OxQBSCamera::SetFlip(int value) {
  return SetProperty(controller, OX_CALL_SITE, OX_ISP_FLIP, value);
}
int OxQBSCamera::GetJPEGQuality(int& value, int& autoFlag) {
  return GetProperty(controller, OX_ISP_JPEG_QUALITY, value, autoFlag);
}
int OxQBSCamera::SetJPEGQuality(int value) {
  return SetProperty(controller, OX_CALL_SITE, OX_ISP_JPEG_QUALITY, value);
}
int OxQBSCamera::GetTriggerMode(int& value, int& autoFlag) {
  return GetProperty(controller, OX_ISP_TRIGGER_MODE, value, autoFlag);
}
int OxQBSCamera::SetTriggerMode(int value) {
  return SetProperty(controller, OX_CALL_SITE, OX_ISP_TRIGGER_MODE, value);
}
int OxQBSCamera::GetGain(int& value, int& autoFlag) {
  return GetProperty(controller, OX_ISP_GAIN, value, autoFlag);
}
int OxQBSCamera::SetGain(int value) {
  return SetProperty(controller, OX_CALL_SITE, OX_ISP_GAIN, value);
}
int OxQBSCamera::GetExposure(int& value, int& autoFlag) {
  return GetProperty(controller, OX_ISP_EXPOSURE_TIME, value, autoFlag);
}
int OxQBSCamera::GetExposureMinimum(int& value, int& autoFlag) {
  return GetProperty(controller, OX_ISP_EXPOSURE_MIN_TIME, value, autoFlag);
}
int OxQBSCamera::SetExposureMinimum(int value) {
  return SetProperty(controller, OX_CALL_SITE, OX_ISP_EXPOSURE_MIN_TIME, value);
}
int OxQBSCamera::GetExposureMaximum(int& value, int& autoFlag) {
  return GetProperty(controller, OX_ISP_EXPOSURE_MAX_TIME, value, autoFlag);
}
int OxQBSCamera::SetExposureMaximum(int value) {
  return SetProperty(controller, OX_CALL_SITE, OX_ISP_EXPOSURE_MAX_TIME, value);
}
int OxQBSCamera::GetExposureMode(int& value, int& autoFlag) {
  return GetProperty(controller, OX_ISP_EXPOSURE_MODE, value, autoFlag);
}

int OxQBSCamera::SetExposureMode(int value) {
  if (value != kAutoGainMode) {
    return SetProperty(controller, OX_CALL_SITE, OX_ISP_EXPOSURE_MODE, value);
  }
  // A version that cannot be read counts as older, whatever text the read
  // left behind.
  std::string bridge;
  if (GetUSBFirmwareVersion(bridge) != 0 || CompareVersions(bridge, kAutoGainBridgeVersion) == -1) {
    OX_ERROR("UVC version not support AE mode AUTO_GAIN");
    return -1;
  }
  std::string module;
  if (GetZEPSFirmwareVersion(module) != 0 ||
      CompareVersions(module, kAutoGainModuleVersion) == -1) {
    OX_ERROR("ZEPS version not support AE mode AUTO_GAIN");
    return -1;
  }
  return SetProperty(controller, OX_CALL_SITE, OX_ISP_EXPOSURE_MODE, value);
}

// The exposure time is checked against the range the property layer
// reports for it.
int OxQBSCamera::SetExposure(int value) {
  int min = 0;
  int max = 0;
  int step = 0;
  int def = 0;
  if (GetISPImageProcessingRange(OX_ISP_EXPOSURE_TIME, min, max, step, def) != 0) {
    OX_LOG_AT_TIGHT(OX_CALL_SITE, ::spdlog::level::err, "Failed to get exposure time range.");
    return -1;
  }
  return SetProperty(controller, OX_CALL_SITE, OX_ISP_EXPOSURE_TIME, value,
                     ox::isp::Bounds{static_cast<double>(min), static_cast<double>(max)});
}

// --- eHDR (AP1302) ------------------------------------------------------------------------

int OxQBSCamera::GeteHDRMode(int& value, int& autoFlag) {
  return eHDR.GeteHDRMode(value, autoFlag);
}
int OxQBSCamera::SeteHDRMode(int value) {
  return eHDR.SeteHDRMode(value);
}
int OxQBSCamera::GeteHDRMinimum(int& value, int& autoFlag) {
  return eHDR.GeteHDRMinimum(value, autoFlag);
}
int OxQBSCamera::SeteHDRMinimum(int value) {
  return eHDR.SeteHDRMinimum(value);
}
int OxQBSCamera::GeteHDRMaximum(int& value, int& autoFlag) {
  return eHDR.GeteHDRMaximum(value, autoFlag);
}
int OxQBSCamera::SeteHDRMaximum(int value) {
  return eHDR.SeteHDRMaximum(value);
}
int OxQBSCamera::GeteHDRRatioMin(int& value, int& autoFlag) {
  return eHDR.GeteHDRRatioMin(value, autoFlag);
}
int OxQBSCamera::SeteHDRRatioMin(int value) {
  return eHDR.SeteHDRRatioMin(value);
}
int OxQBSCamera::GeteHDRRatioMax(int& value, int& autoFlag) {
  return eHDR.GeteHDRRatioMax(value, autoFlag);
}
int OxQBSCamera::SeteHDRRatioMax(int value) {
  return eHDR.SeteHDRRatioMax(value);
}
int OxQBSCamera::GeteHDRAtmWeight(double& value, int& autoFlag) {
  return eHDR.GeteHDRAtmWeight(value, autoFlag);
}
int OxQBSCamera::SeteHDRAtmWeight(double value) {
  return eHDR.SeteHDRAtmWeight(value);
}
int OxQBSCamera::GeteHDRAtmMax(double& value, int& autoFlag) {
  return eHDR.GeteHDRAtmMax(value, autoFlag);
}
int OxQBSCamera::SeteHDRAtmMax(double value) {
  return eHDR.SeteHDRAtmMax(value);
}

int OxQBSCamera::AP1302I2CRead(uint16_t reg, uint16_t& value) {
  std::array<uint8_t, 2> bytes{};
  if (TunnelRead(ispAddress, kAP1302AddressLength, kAP1302Window | reg, bytes.size(),
                 bytes.data()) != 0) {
    return -1;
  }
  value = ox::LoadBig16(bytes.data());
  return 0;
}

int OxQBSCamera::AP1302I2CWrite(uint16_t reg, uint16_t value) {
  std::array<uint8_t, 2> bytes{};
  ox::StoreBig16(bytes.data(), value);
  return TunnelWrite(ispAddress, kAP1302AddressLength, kAP1302Window | reg, bytes.size(),
                     bytes.data());
}

// --- sensor state, stream counters -------------------------------------------------------

int OxQBSCamera::GetCurrentGain(uint8_t& gain) {
  return controller.GetCurrentGain(gain);
}
int OxQBSCamera::GetCurrentExposure(uint32_t& exposure) {
  return controller.GetCurrentExposure(exposure);
}
int OxQBSCamera::GetThroughPut(uint16_t& value) {
  return controller.GetThroughPut(value);
}
int OxQBSCamera::SetThroughPut(uint16_t value) {
  return controller.SetThroughPut(value);
}
int OxQBSCamera::GetSensorWorkMode(OX_SENSOR_MODE& mode) {
  return controller.GetSensorWorkMode(mode);
}
int OxQBSCamera::GetTimestamp(float& seconds) {
  return controller.GetTimestamp(seconds);
}
int OxQBSCamera::ResetTimestamp() {
  return controller.ResetTimestamp();
}
int OxQBSCamera::GetFrameCount(uint8_t& count) {
  return controller.GetFrameCount(count);
}
int OxQBSCamera::ResetFrameCount() {
  return controller.ResetFrameCount(ModuleController::kTimestampControl);
}

int OxQBSCamera::GetMaxFPS(uint8_t& fps) {
  uint16_t word = 0;
  if (controller.ReadWord(kMaxFPS, word) != 0) return -1;
  fps = static_cast<uint8_t>(word & 0xFF);
  return 0;
}

int OxQBSCamera::SetMaxFPS(uint8_t fps) {
  return controller.WriteWord(kMaxFPS, fps);
}

// --- module microcontroller --------------------------------------------------------------

int OxQBSCamera::GetZEPSFirmwareVersion(std::string& version) {
  return moduleFirmware.GetZEPSFirmwareVersion(version);
}
int OxQBSCamera::GetMCUType(OX_MCU_TYPE& type) {
  return moduleFirmware.GetMCUType(type);
}
int OxQBSCamera::CheckProduct(std::string& product, std::string& color) {
  return moduleFirmware.CheckProduct(product, color);
}
int OxQBSCamera::GetIntrinsics(OxIntrinsics& intrinsics) {
  return moduleFirmware.GetIntrinsics(intrinsics);
}
int OxQBSCamera::WriteIntrinsics(OxIntrinsics intrinsics) {
  return moduleFirmware.WriteIntrinsics(intrinsics);
}
int OxQBSCamera::WriteIntrinsicsFromBinary(std::string path) {
  return moduleFirmware.WriteIntrinsicsFromBinary(path);
}
int OxQBSCamera::FlashProductInfo(std::string path) {
  return moduleFirmware.FlashProductInfo(path);
}
int OxQBSCamera::UpgradeSensorFW(std::string path, std::function<void(int)> progress) {
  return moduleFirmware.UpgradeSensorFW(path, std::move(progress));
}

int OxQBSCamera::GetBSLMode(uint8_t& mode) {
  uint8_t read = 0;
  if (GetExtensionUnit(kBSLModeSelector, &read, 1) != 0) return -1;
  mode = read;
  return 0;
}

int OxQBSCamera::SetBSLMode(uint8_t mode) {
  return SendCommand(kBSLModeSelector, mode);
}

// --- IMU and register export ----------------------------------------------------------------

int OxQBSCamera::EnableIMUMode(OX_IMU_MODE mode) {
  return controller.EnableIMUMode(mode);
}
int OxQBSCamera::RebootIMUMode(OX_IMU_MODE mode) {
  return controller.RebootIMUMode(mode);
}
int OxQBSCamera::GetIMUAccData(std::vector<float>& values, OX_IMU_SELF_TEST_MODE mode) {
  return controller.GetIMUAccData(values, mode);
}
int OxQBSCamera::GetIMUGyrData(std::vector<float>& values, OX_IMU_SELF_TEST_MODE mode) {
  return controller.GetIMUGyrData(values, mode);
}
int OxQBSCamera::GetISPUData(OxImuIspu& data) {
  return controller.GetISPUData(data);
}
int OxQBSCamera::GetIMUTemperature(float& celsius) {
  return controller.GetIMUTemperature(celsius);
}
int OxQBSCamera::GetIMUSensorTime(float& seconds) {
  return controller.GetIMUSensorTime(seconds);
}

int OxQBSCamera::ExportSensorConfig(std::string path) {
  return controller.ExportSensorConfig(path, Info().deviceName);
}
