/*
 * Drives a QBS camera through its module controller at 0x48, which also serves as the ISP and
 * boot-data address, with boot data at register 0x4000. The frame-rate limit and the frame-count
 * reset go to the controller object. AP1302 registers are reached by tunnelling two big-endian
 * bytes through the controller's AP1302 window, and the BSL mode uses extension-unit selector 12.
 * Exposure mode 2 needs both the bridge firmware and the module firmware to allow it.
 */
#include "families/qbs/OxQBSCamera.h"

#include <array>
#include <utility>

#include "common/ByteOrder.h"
#include "common/CompareVersions.h"
#include "log/OxLogger.h"

namespace {

constexpr uint8_t kControllerAddress = 0x48;
constexpr uint16_t kBootdataRegister = 0x4000;

// The frame-rate limit: the low byte of a controller register.
constexpr uint16_t kMaxFPS = 0x310A;

// The automatic-gain exposure mode needs both firmwares to know it.
constexpr int kAutoGainMode = 2;
const char* const kAutoGainModuleVersion = "24.07.01.01";

}  // namespace

OxQBSCamera::OxQBSCamera(const cameraInfo& info)
    : ModuleControllerCamera(info, kControllerAddress, EHDRRegisters::WeightRefusal::Tight) {
  ispAddress = kControllerAddress;
  bootdataAddress = kControllerAddress;
  bootdataRegister = kBootdataRegister;
  defaultFlip = 0;
}

// --- ISP properties beyond the controller's map ------------------------------------

int OxQBSCamera::GetTriggerMode(int& value, int& autoFlag) {
  return Get(OX_ISP_TRIGGER_MODE, value, autoFlag);
}
int OxQBSCamera::SetTriggerMode(int value) {
  return Set(OX_CALL_SITE, OX_ISP_TRIGGER_MODE, value);
}

int OxQBSCamera::SetExposureMode(int value) {
  if (value != kAutoGainMode) {
    return Set(OX_CALL_SITE, OX_ISP_EXPOSURE_MODE, value);
  }
  if (!BridgeRunsAutoGain()) {
    OX_ERROR("UVC version not support AE mode AUTO_GAIN");
    return -1;
  }
  std::string module;
  if (GetZEPSFirmwareVersion(module) != 0 ||
      CompareVersions(module, kAutoGainModuleVersion) == -1) {
    OX_ERROR("ZEPS version not support AE mode AUTO_GAIN");
    return -1;
  }
  return Set(OX_CALL_SITE, OX_ISP_EXPOSURE_MODE, value);
}

// --- AP1302 behind the controller ------------------------------------------------------

int OxQBSCamera::AP1302I2CRead(uint16_t reg, uint16_t& value) {
  std::array<uint8_t, 2> bytes{};
  // The register is ORed into the controller's AP1302 window, and the two bytes come back most
  // significant first.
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
  // Only the low byte holds the limit, so a word of 0x011E gives 30.
  fps = static_cast<uint8_t>(word & 0xFF);
  return 0;
}

int OxQBSCamera::SetMaxFPS(uint8_t fps) {
  // The whole word is written, so the high byte becomes 0.
  return controller.WriteWord(kMaxFPS, fps);
}

// --- module microcontroller --------------------------------------------------------------

int OxQBSCamera::GetBSLMode(uint8_t& mode) {
  uint8_t read = 0;
  // mode is left untouched when the read fails.
  if (GetExtensionUnit(kBSLModeSelector, &read, 1) != 0) return -1;
  mode = read;
  return 0;
}

int OxQBSCamera::SetBSLMode(uint8_t mode) {
  return SendCommand(kBSLModeSelector, mode);
}
