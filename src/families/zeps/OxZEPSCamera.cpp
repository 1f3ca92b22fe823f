/*
 * Drives a ZEPS module on a MIPI link mostly through driver controls. `controls`, built on the
 * camera's `control`, reaches standard V4L2 controls and private ones numbered from 0x982900. The
 * frame-count reset and AP1302 registers go over I2C to the controller at the record's i2cAddress.
 * Double-valued properties use the shared property helpers with controls' map, and mode controls
 * are written unchanged. Getters that report an automatic flag read the exposure or white-balance
 * mode control and judge it with one of the predicates below.
 */
#include "families/zeps/OxZEPSCamera.h"

#include <array>

#include "camera/isp/ExposureTime.h"
#include "camera/isp/PropertyRegisters.h"
#include "camera/isp/RangeCheck.h"
#include "common/ByteOrder.h"
#include "log/OxLogger.h"

using ox::isp::GetProperty;
using ox::isp::SetProperty;

namespace {

// Private controls of the module's driver.
constexpr uint32_t kBSLModeControl = 0x982900;
constexpr uint32_t kMaxFPSControl = 0x982901;
constexpr uint32_t kExposureMinimumControl = 0x982903;
constexpr uint32_t kExposureMaximumControl = 0x982904;
constexpr uint32_t kTriggerModeControl = 0x982905;

// The frame counter register, where its reset bit lives too.
constexpr uint16_t kFrameCount = 0x318E;

constexpr int kAutoExposure = 1;
constexpr int kAutoWhiteBalance = 1;

// These turn the mode control's value into autoFlag. With mode 1 the exposure and the gain are
// flagged but the limits are not. With mode 0 only the limits are flagged. With mode 3 the limits
// and the gain are flagged but the exposure is not.
bool WhileAutoExposure(int32_t mode) {
  return mode == kAutoExposure;
}
bool UnlessAutoExposure(int32_t mode) {
  return mode != kAutoExposure;
}
bool UnlessManualExposure(int32_t mode) {
  return mode != 0;
}
bool WhileAutoWhiteBalance(int32_t mode) {
  return mode == kAutoWhiteBalance;
}

// Bits of the flip value: 1 is horizontal, 2 is vertical and 3 is both.
constexpr int kHorizontalFlip = 0x1;
constexpr int kVerticalFlip = 0x2;

}  // namespace

// The record's I2C address serves the controller, the ISP and the boot data alike.
OxZEPSCamera::OxZEPSCamera(const cameraInfo& info)
    : ModuleControllerCamera(info, info.i2cAddress, EHDRRegisters::WeightRefusal::Spaced),
      controls(control) {
  ispAddress = info.i2cAddress;
  bootdataAddress = info.i2cAddress;
  defaultFlip = 0;
}

// --- properties with the controller's encodings, as driver controls ------------------

int OxZEPSCamera::GetBrightness(double& value, int& autoFlag) {
  // Each get and set from here through SetWhiteBalanceTemperature differs only in the property id
  // it hands to the shared helpers, with controls as transport.
  return GetProperty(controls, OX_ISP_BRIGHTNESS, value, autoFlag);
}
int OxZEPSCamera::SetBrightness(double value) {
  return SetProperty(controls, OX_CALL_SITE, OX_ISP_BRIGHTNESS, value);
}
int OxZEPSCamera::GetContrast(double& value, int& autoFlag) {
  return GetProperty(controls, OX_ISP_CONTRAST, value, autoFlag);
}
int OxZEPSCamera::SetContrast(double value) {
  return SetProperty(controls, OX_CALL_SITE, OX_ISP_CONTRAST, value);
}
int OxZEPSCamera::GetSaturation(double& value, int& autoFlag) {
  return GetProperty(controls, OX_ISP_SATURATION, value, autoFlag);
}
int OxZEPSCamera::SetSaturation(double value) {
  return SetProperty(controls, OX_CALL_SITE, OX_ISP_SATURATION, value);
}
int OxZEPSCamera::GetGamma(double& value, int& autoFlag) {
  return GetProperty(controls, OX_ISP_GAMMA, value, autoFlag);
}
int OxZEPSCamera::SetGamma(double value) {
  return SetProperty(controls, OX_CALL_SITE, OX_ISP_GAMMA, value);
}
int OxZEPSCamera::GetSharpness(double& value, int& autoFlag) {
  return GetProperty(controls, OX_ISP_SHARPNESS, value, autoFlag);
}
int OxZEPSCamera::SetSharpness(double value) {
  return SetProperty(controls, OX_CALL_SITE, OX_ISP_SHARPNESS, value);
}
int OxZEPSCamera::GetDenoise(double& value, int& autoFlag) {
  return GetProperty(controls, OX_ISP_DENOISE, value, autoFlag);
}
int OxZEPSCamera::SetDenoise(double value) {
  return SetProperty(controls, OX_CALL_SITE, OX_ISP_DENOISE, value);
}
int OxZEPSCamera::GetBacklightCompensation(double& value, int& autoFlag) {
  return GetProperty(controls, OX_ISP_BACKLIGHT_COMPENSATION, value, autoFlag);
}
int OxZEPSCamera::SetBacklightCompensation(double value) {
  return SetProperty(controls, OX_CALL_SITE, OX_ISP_BACKLIGHT_COMPENSATION, value);
}
int OxZEPSCamera::GetDigitalZoom(double& value, int& autoFlag) {
  return GetProperty(controls, OX_ISP_DIGITAL_ZOOM, value, autoFlag);
}
int OxZEPSCamera::SetDigitalZoom(double value) {
  return SetProperty(controls, OX_CALL_SITE, OX_ISP_DIGITAL_ZOOM, value);
}
int OxZEPSCamera::GetPan(double& value, int& autoFlag) {
  return GetProperty(controls, OX_ISP_PAN, value, autoFlag);
}
int OxZEPSCamera::SetPan(double value) {
  return SetProperty(controls, OX_CALL_SITE, OX_ISP_PAN, value);
}
int OxZEPSCamera::GetTilt(double& value, int& autoFlag) {
  return GetProperty(controls, OX_ISP_TILT, value, autoFlag);
}
int OxZEPSCamera::SetTilt(double value) {
  return SetProperty(controls, OX_CALL_SITE, OX_ISP_TILT, value);
}
int OxZEPSCamera::SetWhiteBalanceTemperature(int value) {
  return SetProperty(controls, OX_CALL_SITE, OX_ISP_WHITE_BALANCE_TEMPERATURE, value);
}
int OxZEPSCamera::SetExposure(int value) {
  // The exposure time goes through the shared helper, which is given both the camera and controls.
  return ox::isp::SetExposureTime(*this, controls, OX_CALL_SITE, value);
}

// The driver counts the gain from 1 like the controller but names it
// plainly when it refuses one.
int OxZEPSCamera::SetGain(int value) {
  // controls' map must have a gain row, as row is used without a check.
  const auto* row = ox::isp::FindPropertyRegister(controls.Properties(), OX_ISP_GAIN);
  // The bounds are the row's min and max cast to int; a value inside them is written to the gain
  // control as it is, with no scaling.
  if (OutOfRange(OX_CALL_SITE, "Gain", value, static_cast<int>(row->min),
                 static_cast<int>(row->max))) {
    return -1;
  }
  return controls.Write(V4L2_CID_GAIN, value);
}

// --- values as the driver keeps them, flagged by the automatic modes --------------------

int OxZEPSCamera::GetExposure(int& value, int& autoFlag) {
  // The value comes from the exposure control, and the flag comes from the exposure-mode control
  // through the predicate.
  return controls.Get(V4L2_CID_EXPOSURE, V4L2_CID_EXPOSURE_AUTO, WhileAutoExposure, value,
                      autoFlag);
}
int OxZEPSCamera::GetExposureMaximum(int& value, int& autoFlag) {
  return controls.Get(kExposureMaximumControl, V4L2_CID_EXPOSURE_AUTO, UnlessAutoExposure, value,
                      autoFlag);
}
int OxZEPSCamera::GetGain(int& value, int& autoFlag) {
  return controls.Get(V4L2_CID_GAIN, V4L2_CID_EXPOSURE_AUTO, UnlessManualExposure, value, autoFlag);
}
int OxZEPSCamera::GetWhiteBalanceTemperature(int& value, int& autoFlag) {
  return controls.Get(V4L2_CID_WHITE_BALANCE_TEMPERATURE, V4L2_CID_AUTO_WHITE_BALANCE,
                      WhileAutoWhiteBalance, value, autoFlag);
}

int OxZEPSCamera::GetExposureMinimum(int& value, int& autoFlag) {
  int32_t minimum = 0;
  // A nonzero code from the read is logged and answered with -1.
  const int result = controls.Read(kExposureMinimumControl, minimum);
  if (result != 0) {
    OX_ERROR("GetV4L2Control failed with code: {}", result);
    return -1;
  }
  int flag = 0;
  if (controls.AutoFlag(V4L2_CID_EXPOSURE_AUTO, UnlessAutoExposure, flag) != 0) return -1;
  // Both outputs are set only after the value and the flag have both been read.
  value = minimum;
  autoFlag = flag;
  return 0;
}

int OxZEPSCamera::GetExposureMode(int& value, int& autoFlag) {
  // These mode getters pass no predicate, and their setters write the value to the control
  // unchanged.
  return controls.Get(V4L2_CID_EXPOSURE_AUTO, value, autoFlag);
}
int OxZEPSCamera::SetExposureMode(int value) {
  return controls.Write(V4L2_CID_EXPOSURE_AUTO, value);
}
int OxZEPSCamera::SetExposureMinimum(int value) {
  return controls.Write(kExposureMinimumControl, value);
}
int OxZEPSCamera::SetExposureMaximum(int value) {
  return controls.Write(kExposureMaximumControl, value);
}
int OxZEPSCamera::GetWhiteBalanceMode(int& value, int& autoFlag) {
  return controls.Get(V4L2_CID_AUTO_WHITE_BALANCE, value, autoFlag);
}
int OxZEPSCamera::SetWhiteBalanceMode(int value) {
  return controls.Write(V4L2_CID_AUTO_WHITE_BALANCE, value);
}
int OxZEPSCamera::GetSpecialEffects(int& value, int& autoFlag) {
  return controls.Get(V4L2_CID_COLORFX, value, autoFlag);
}
int OxZEPSCamera::SetSpecialEffects(int value) {
  return controls.Write(V4L2_CID_COLORFX, value);
}
int OxZEPSCamera::GetFlickMode(int& value, int& autoFlag) {
  return controls.Get(V4L2_CID_POWER_LINE_FREQUENCY, value, autoFlag);
}
int OxZEPSCamera::SetFlickMode(int value) {
  return controls.Write(V4L2_CID_POWER_LINE_FREQUENCY, value);
}
int OxZEPSCamera::GetTriggerMode(int& value, int& autoFlag) {
  return controls.Get(kTriggerModeControl, value, autoFlag);
}
int OxZEPSCamera::SetTriggerMode(int value) {
  return controls.Write(kTriggerModeControl, value);
}

int OxZEPSCamera::GetFlip(int& value, int& autoFlag) {
  int32_t horizontal = 0;
  int32_t vertical = 0;
  // If either read fails, value and autoFlag are left untouched.
  if (controls.Read(V4L2_CID_HFLIP, horizontal) != 0 ||
      controls.Read(V4L2_CID_VFLIP, vertical) != 0) {
    return -1;
  }
  // Horizontal on and vertical off gives 1, and both on give 3; the flag is always 0.
  value = (vertical != 0 ? kVerticalFlip : 0) + (horizontal != 0 ? kHorizontalFlip : 0);
  autoFlag = 0;
  return 0;
}

int OxZEPSCamera::SetFlip(int value) {
  // Horizontal is written first. If that write fails, vertical is not written and horizontal's
  // code is returned; if the vertical write fails, the horizontal change stays.
  if (value < 0 || value > (kHorizontalFlip | kVerticalFlip)) return -1;
  const int horizontal = controls.Write(V4L2_CID_HFLIP, (value & kHorizontalFlip) != 0 ? 1 : 0);
  if (horizontal != 0) return horizontal;
  return controls.Write(V4L2_CID_VFLIP, (value & kVerticalFlip) != 0 ? 1 : 0);
}

int OxZEPSCamera::GetByte(uint32_t id, uint8_t& byte) {
  int32_t value = 0;
  const int result = controls.Read(id, value);
  if (result != 0) return result;
  // Only the low byte is kept, so 0x0123 gives 0x23; a failed read's code is passed back
  // unchanged.
  byte = static_cast<uint8_t>(value & 0xFF);
  return 0;
}

int OxZEPSCamera::GetBSLMode(uint8_t& mode) {
  return GetByte(kBSLModeControl, mode);
}
int OxZEPSCamera::SetBSLMode(uint8_t mode) {
  return controls.Write(kBSLModeControl, mode);
}
int OxZEPSCamera::GetMaxFPS(uint8_t& fps) {
  return GetByte(kMaxFPSControl, fps);
}
int OxZEPSCamera::SetMaxFPS(uint8_t fps) {
  return controls.Write(kMaxFPSControl, fps);
}

// --- registers of the controller over I2C -------------------------------------------------

int OxZEPSCamera::ResetFrameCount() {
  // The counter register itself is handed to the controller's reset.
  return controller.ResetFrameCount(kFrameCount);
}

int OxZEPSCamera::AP1302I2CRead(uint16_t reg, uint16_t& value) {
  std::array<uint8_t, 2> bytes{};
  // The read goes straight to the record's address, with the register ORed into the AP1302 window;
  // the two bytes come back most significant first.
  if (GenericI2CRead(info.i2cAddress, ModuleController::kAP1302AddressLength,
                     ModuleController::kAP1302Window | reg, bytes.size(), bytes.data()) != 0) {
    return -1;
  }
  value = ox::LoadBig16(bytes.data());
  return 0;
}

int OxZEPSCamera::AP1302I2CWrite(uint16_t reg, uint16_t value) {
  std::array<uint8_t, 2> bytes{};
  ox::StoreBig16(bytes.data(), value);
  // The write's code is returned as it is, not folded to -1.
  return GenericI2CWrite(info.i2cAddress, ModuleController::kAP1302AddressLength,
                         ModuleController::kAP1302Window | reg, bytes.size(), bytes.data());
}
