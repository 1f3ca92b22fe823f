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

// The automatic-gain exposure mode needs both firmwares to know it.
constexpr int kAutoGainMode = 2;
const char* const kAutoGainBridgeVersion = "24.07.03.01";
const char* const kAutoGainModuleVersion = "24.07.01.01";

}  // namespace

OxQBSCamera::OxQBSCamera(const cameraInfo& info)
    : ModuleControllerCamera(info, kControllerAddress, EHDRRegisters::WeightRefusal::Tight) {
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

int OxQBSCamera::SetExposure(int value) {
  return SetExposureTime(controller, OX_CALL_SITE, value);
}

// --- AP1302 behind the controller ------------------------------------------------------

int OxQBSCamera::AP1302I2CRead(uint16_t reg, uint16_t& value) {
  std::array<uint8_t, 2> bytes{};
  if (TunnelRead(ispAddress, ModuleController::kAP1302AddressLength,
                 ModuleController::kAP1302Window | reg, bytes.size(), bytes.data()) != 0) {
    return -1;
  }
  value = ox::LoadBig16(bytes.data());
  return 0;
}

int OxQBSCamera::AP1302I2CWrite(uint16_t reg, uint16_t value) {
  std::array<uint8_t, 2> bytes{};
  ox::StoreBig16(bytes.data(), value);
  return TunnelWrite(ispAddress, ModuleController::kAP1302AddressLength,
                     ModuleController::kAP1302Window | reg, bytes.size(), bytes.data());
}

// --- sensor state, stream counters -------------------------------------------------------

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

int OxQBSCamera::GetBSLMode(uint8_t& mode) {
  uint8_t read = 0;
  if (GetExtensionUnit(kBSLModeSelector, &read, 1) != 0) return -1;
  mode = read;
  return 0;
}

int OxQBSCamera::SetBSLMode(uint8_t mode) {
  return SendCommand(kBSLModeSelector, mode);
}
