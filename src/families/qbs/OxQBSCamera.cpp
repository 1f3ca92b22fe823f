#include "families/qbs/OxQBSCamera.h"

#include <array>

#include "camera/isp/FixedPoint.h"
#include "camera/isp/ModeMaps.h"
#include "common/ByteOrder.h"
#include "common/CompareVersions.h"
#include "log/OxLogger.h"

namespace {

constexpr uint8_t kControllerAddress = 0x48;
constexpr uint16_t kBootdataRegister = 0x4000;

// Module-controller registers of the 0x3100 block.
constexpr uint16_t kMaxFPS = 0x310A;
constexpr uint16_t kExposureMinimum = 0x310C;  // high word; low word at 0x310E
constexpr uint16_t kExposureMaximum = 0x3110;  // high word; low word at 0x3112
constexpr uint16_t kExposureMode = 0x3116;
constexpr uint16_t kExposure = 0x3118;  // high word; low word at 0x311A
constexpr uint16_t kGain = 0x3124;
constexpr uint16_t kWhiteBalanceMode = 0x3136;
constexpr uint16_t kWhiteBalanceTemperature = 0x3138;
constexpr uint16_t kFlip = 0x3162;
constexpr uint16_t kSpecialEffects = 0x3164;
constexpr uint16_t kTriggerMode = 0x317A;
constexpr uint16_t kFlickMode = 0x317C;
constexpr uint16_t kJPEGQuality = 0x3180;

constexpr uint16_t kTriggerBase = 0x0380;
constexpr uint16_t kTriggerModeMask = 0x0003;

// The AP1302 behind the controller: a four-byte register address in the
// AP1302's 0xF000xxxx window.
constexpr uint8_t kAP1302AddressLength = 4;
constexpr uint32_t kAP1302Window = 0xF0000000;

// The automatic-gain exposure mode needs both firmwares to know it.
constexpr int kAutoGainMode = 2;
const char* const kAutoGainBridgeVersion = "24.07.03.01";
const char* const kAutoGainModuleVersion = "24.07.01.01";

constexpr int kAutomatic = 1;

enum class Encoding { F412, U88, B88 };

// A real-valued property register.
struct RealRegister {
  uint16_t reg;
  Encoding encoding;
  int offset;  // added before encoding
  double min;
  double max;
  const char* name;  // in the out-of-range message
};

// A property whose register holds one word of a mode map per public value.
struct ModeRegister {
  uint16_t reg;
  const uint16_t* map;
  size_t size;
  const char* name;
};

constexpr RealRegister kBrightness{0x313E, Encoding::F412, 1, -1.0, 1.0, "Brightness"};
constexpr RealRegister kContrast{0x3144, Encoding::F412, 5, -5.0, 5.0, "Contrast"};
constexpr RealRegister kSaturation{0x314A, Encoding::F412, 0, 0.0, 5.0, "Saturation"};
constexpr RealRegister kGamma{0x3150, Encoding::F412, 0, 0.4, 7.9, "Gamma"};
constexpr RealRegister kDenoise{0x3156, Encoding::F412, 2, -2.0, 2.0, "Denoise"};
constexpr RealRegister kSharpness{0x315C, Encoding::F412, 2, -2.0, 2.0, "Sharpness"};
constexpr RealRegister kBacklight{0x3130, Encoding::B88, 15, -15.0, 15.0, "Backlight Compensation"};
constexpr RealRegister kDigitalZoom{0x3168, Encoding::U88, 0, 1.0, 8.0, "Digital Zoom"};
constexpr RealRegister kPan{0x316E, Encoding::U88, 0, 0.0, 1.0, "Pan"};
constexpr RealRegister kTilt{0x3170, Encoding::U88, 0, 0.0, 1.0, "Tilt"};

template <size_t N>
constexpr ModeRegister Modes(uint16_t reg, const std::array<uint16_t, N>& map, const char* name) {
  return {reg, map.data(), N, name};
}

constexpr ModeRegister kExposureModes = Modes(kExposureMode, AE_MODE_MAP, "Exposure Mode");
constexpr ModeRegister kWhiteBalanceModes =
    Modes(kWhiteBalanceMode, AWB_MODE_MAP, "White Balance Mode");
constexpr ModeRegister kEffects = Modes(kSpecialEffects, EFFECT_MODE_MAP, "Special Effects");
constexpr ModeRegister kFlickModes = Modes(kFlickMode, FLICK_MODE_MAP, "Flick Mode");

uint16_t Encode(const RealRegister& row, double value) {
  switch (row.encoding) {
    case Encoding::F412: return ox::fixed::EncodeF412(value, row.offset);
    case Encoding::B88: return ox::fixed::EncodeB88(value, row.offset);
    case Encoding::U88: break;
  }
  return ox::fixed::EncodeU88(value);
}

double Decode(const RealRegister& row, uint16_t word) {
  switch (row.encoding) {
    case Encoding::F412: return ox::fixed::DecodeF412(word, row.offset);
    case Encoding::B88: return ox::fixed::DecodeB88(word, row.offset);
    case Encoding::U88: break;
  }
  return ox::fixed::DecodeU88(word);
}

int SetReal(ModuleController& controller, OxCallSite site, const RealRegister& row, double value) {
  if (OutOfRange(site, row.name, value, row.min, row.max)) return -1;
  return controller.WriteWord(row.reg, Encode(row, value));
}

int GetReal(ModuleController& controller, const RealRegister& row, double& value, int& autoFlag) {
  uint16_t word = 0;
  if (controller.ReadWord(row.reg, word) != 0) return -1;
  value = Decode(row, word);
  autoFlag = 0;
  return 0;
}

int SetMode(ModuleController& controller, OxCallSite site, const ModeRegister& row, int value) {
  if (OutOfRange(site, row.name, value, 0, static_cast<int>(row.size) - 1)) return -1;
  return controller.WriteWord(row.reg, row.map[value]);
}

// The public mode whose word the register holds; the output stays as it
// was when the word is in no entry of the map.
int GetMode(ModuleController& controller, const ModeRegister& row, int& value, int& autoFlag) {
  uint16_t word = 0;
  if (controller.ReadWord(row.reg, word) != 0) return -1;
  for (size_t i = 0; i < row.size; ++i) {
    if (row.map[i] == word) value = static_cast<int>(i);
  }
  autoFlag = 0;
  return 0;
}

// A property kept as a plain number in the bits `mask` of its register.
int GetWord(ModuleController& controller, uint16_t reg, uint16_t mask, int& value, int& autoFlag) {
  uint16_t word = 0;
  if (controller.ReadWord(reg, word) != 0) return -1;
  value = word & mask;
  autoFlag = 0;
  return 0;
}

int SetWord(ModuleController& controller, OxCallSite site, uint16_t reg, const char* name,
            int value, int min, int max) {
  if (OutOfRange(site, name, value, min, max)) return -1;
  return controller.WriteWord(reg, static_cast<uint16_t>(value));
}

}  // namespace

OxQBSCamera::OxQBSCamera(const cameraInfo& info)
    : OxOrvaneUVCCamera(info), controller(*this, kControllerAddress), eHDR(*this) {
  ispAddress = kControllerAddress;
  bootdataAddress = kControllerAddress;
  bootdataRegister = kBootdataRegister;
  defaultFlip = 0;
}

int OxQBSCamera::CurrentExposureMode(int& mode) {
  int autoFlag = 0;
  mode = 0;
  return GetMode(controller, kExposureModes, mode, autoFlag);
}

// --- real-valued properties ---------------------------------------------------------

int OxQBSCamera::GetBrightness(double& value, int& autoFlag) {
  return GetReal(controller, kBrightness, value, autoFlag);
}
int OxQBSCamera::SetBrightness(double value) {
  return SetReal(controller, OX_CALL_SITE, kBrightness, value);
}
int OxQBSCamera::GetContrast(double& value, int& autoFlag) {
  return GetReal(controller, kContrast, value, autoFlag);
}
int OxQBSCamera::SetContrast(double value) {
  return SetReal(controller, OX_CALL_SITE, kContrast, value);
}
int OxQBSCamera::GetSaturation(double& value, int& autoFlag) {
  return GetReal(controller, kSaturation, value, autoFlag);
}
int OxQBSCamera::SetSaturation(double value) {
  return SetReal(controller, OX_CALL_SITE, kSaturation, value);
}
int OxQBSCamera::GetGamma(double& value, int& autoFlag) {
  return GetReal(controller, kGamma, value, autoFlag);
}
int OxQBSCamera::SetGamma(double value) {
  return SetReal(controller, OX_CALL_SITE, kGamma, value);
}
int OxQBSCamera::GetDenoise(double& value, int& autoFlag) {
  return GetReal(controller, kDenoise, value, autoFlag);
}
int OxQBSCamera::SetDenoise(double value) {
  return SetReal(controller, OX_CALL_SITE, kDenoise, value);
}
int OxQBSCamera::GetSharpness(double& value, int& autoFlag) {
  return GetReal(controller, kSharpness, value, autoFlag);
}
int OxQBSCamera::SetSharpness(double value) {
  return SetReal(controller, OX_CALL_SITE, kSharpness, value);
}
int OxQBSCamera::GetBacklightCompensation(double& value, int& autoFlag) {
  return GetReal(controller, kBacklight, value, autoFlag);
}
int OxQBSCamera::SetBacklightCompensation(double value) {
  return SetReal(controller, OX_CALL_SITE, kBacklight, value);
}
int OxQBSCamera::GetDigitalZoom(double& value, int& autoFlag) {
  return GetReal(controller, kDigitalZoom, value, autoFlag);
}
int OxQBSCamera::SetDigitalZoom(double value) {
  return SetReal(controller, OX_CALL_SITE, kDigitalZoom, value);
}
int OxQBSCamera::GetPan(double& value, int& autoFlag) {
  return GetReal(controller, kPan, value, autoFlag);
}
int OxQBSCamera::SetPan(double value) {
  return SetReal(controller, OX_CALL_SITE, kPan, value);
}
int OxQBSCamera::GetTilt(double& value, int& autoFlag) {
  return GetReal(controller, kTilt, value, autoFlag);
}
int OxQBSCamera::SetTilt(double value) {
  return SetReal(controller, OX_CALL_SITE, kTilt, value);
}

// --- modes ----------------------------------------------------------------------------

int OxQBSCamera::GetWhiteBalanceMode(int& value, int& autoFlag) {
  return GetMode(controller, kWhiteBalanceModes, value, autoFlag);
}
int OxQBSCamera::SetWhiteBalanceMode(int value) {
  return SetMode(controller, OX_CALL_SITE, kWhiteBalanceModes, value);
}
int OxQBSCamera::GetSpecialEffects(int& value, int& autoFlag) {
  return GetMode(controller, kEffects, value, autoFlag);
}
int OxQBSCamera::SetSpecialEffects(int value) {
  return SetMode(controller, OX_CALL_SITE, kEffects, value);
}
int OxQBSCamera::GetFlickMode(int& value, int& autoFlag) {
  return GetMode(controller, kFlickModes, value, autoFlag);
}
int OxQBSCamera::SetFlickMode(int value) {
  return SetMode(controller, OX_CALL_SITE, kFlickModes, value);
}
int OxQBSCamera::GetExposureMode(int& value, int& autoFlag) {
  return GetMode(controller, kExposureModes, value, autoFlag);
}

int OxQBSCamera::SetExposureMode(int value) {
  if (value != kAutoGainMode) return SetMode(controller, OX_CALL_SITE, kExposureModes, value);
  return SetAutoGainMode();
}

int OxQBSCamera::SetAutoGainMode() {
  // A failed version read leaves the text empty, which compares as older.
  std::string bridge;
  GetUSBFirmwareVersion(bridge);
  if (CompareVersions(bridge, kAutoGainBridgeVersion) == -1) {
    OX_ERROR("UVC version not support AE mode AUTO_GAIN");
    return -1;
  }
  std::string module;
  GetZEPSFirmwareVersion(module);
  if (CompareVersions(module, kAutoGainModuleVersion) == -1) {
    OX_ERROR("ZEPS version not support AE mode AUTO_GAIN");
    return -1;
  }
  return controller.WriteWord(kExposureMode, AE_MODE_MAP[kAutoGainMode]);
}

// --- exposure and gain ------------------------------------------------------------------

int OxQBSCamera::GetExposure(int& value, int& autoFlag) {
  uint32_t exposure = 0;
  int mode = 0;
  if (controller.ReadLong(kExposure, exposure) != 0 || CurrentExposureMode(mode) != 0) return -1;
  value = static_cast<int>(exposure);
  autoFlag = mode == kAutomatic ? 1 : 0;
  return 0;
}

int OxQBSCamera::SetExposure(int value) {
  int min = 0;
  int max = 0;
  int step = 0;
  int def = 0;
  if (GetISPImageProcessingRange(OX_ISP_EXPOSURE_TIME, min, max, step, def) != 0) {
    OX_LOG_AT_TIGHT(OX_CALL_SITE, ::spdlog::level::err, "Failed to get exposure time range.");
    return -1;
  }
  if (OutOfRange(OX_CALL_SITE, "Exposure Time", value, min, max)) return -1;
  return controller.WriteLong(kExposure, static_cast<uint32_t>(value));
}

// The exposure limits report automatic control (flag 1) in every exposure
// mode but the automatic one.
int OxQBSCamera::GetExposureLimit(uint16_t reg, int& value, int& autoFlag) {
  uint32_t exposure = 0;
  int mode = 0;
  if (controller.ReadLong(reg, exposure) != 0 || CurrentExposureMode(mode) != 0) return -1;
  value = static_cast<int>(exposure);
  autoFlag = mode == kAutomatic ? 0 : 1;
  return 0;
}

int OxQBSCamera::GetExposureMinimum(int& value, int& autoFlag) {
  return GetExposureLimit(kExposureMinimum, value, autoFlag);
}

int OxQBSCamera::SetExposureMinimum(int value) {
  if (OutOfRange(OX_CALL_SITE, "Exposure Minimum Time", value, 1, 1000000)) return -1;
  return controller.WriteLong(kExposureMinimum, static_cast<uint32_t>(value));
}

int OxQBSCamera::GetExposureMaximum(int& value, int& autoFlag) {
  return GetExposureLimit(kExposureMaximum, value, autoFlag);
}

int OxQBSCamera::SetExposureMaximum(int value) {
  if (OutOfRange(OX_CALL_SITE, "Exposure Upper Time", value, 1, 1000000)) return -1;
  return controller.WriteLong(kExposureMaximum, static_cast<uint32_t>(value));
}

int OxQBSCamera::GetGain(int& value, int& autoFlag) {
  uint16_t word = 0;
  int mode = 0;
  if (controller.ReadWord(kGain, word) != 0 || CurrentExposureMode(mode) != 0) return -1;
  value = word & 0xFF;
  autoFlag = mode == 0 ? 0 : 1;
  return 0;
}

int OxQBSCamera::SetGain(int value) {
  return SetWord(controller, OX_CALL_SITE, kGain, "Exposure Gain", value, 1, 255);
}

// --- white balance, flip, trigger, JPEG ---------------------------------------------------

int OxQBSCamera::GetWhiteBalanceTemperature(int& value, int& autoFlag) {
  uint16_t word = 0;
  if (controller.ReadWord(kWhiteBalanceTemperature, word) != 0) return -1;
  int mode = 0;
  int modeFlag = 0;
  if (GetMode(controller, kWhiteBalanceModes, mode, modeFlag) != 0) return -1;
  value = word;
  autoFlag = mode == kAutomatic ? 1 : 0;
  return 0;
}

int OxQBSCamera::SetWhiteBalanceTemperature(int value) {
  return SetWord(controller, OX_CALL_SITE, kWhiteBalanceTemperature, "White Balance Temperature",
                 value, 2300, 15000);
}

int OxQBSCamera::GetFlip(int& value, int& autoFlag) {
  return GetWord(controller, kFlip, 0xFFFF, value, autoFlag);
}

int OxQBSCamera::SetFlip(int value) {
  return SetWord(controller, OX_CALL_SITE, kFlip, "Flip", value, 0, 3);
}

int OxQBSCamera::GetJPEGQuality(int& value, int& autoFlag) {
  return GetWord(controller, kJPEGQuality, 0xFFFF, value, autoFlag);
}

int OxQBSCamera::SetJPEGQuality(int value) {
  return SetWord(controller, OX_CALL_SITE, kJPEGQuality, "JPEG Quality", value, 0, 255);
}

int OxQBSCamera::GetTriggerMode(int& value, int& autoFlag) {
  return GetWord(controller, kTriggerMode, kTriggerModeMask, value, autoFlag);
}

int OxQBSCamera::SetTriggerMode(int value) {
  if (OutOfRange(OX_CALL_SITE, "Trigger Mode", value, 0, 3)) return -1;
  return controller.WriteWord(kTriggerMode, static_cast<uint16_t>(kTriggerBase + value));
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
