#include "camera/module/ModuleController.h"

#include <array>

#include "camera/OxOrvaneCamera.h"
#include "common/ByteOrder.h"
#include "log/OxLogger.h"

namespace {

constexpr uint8_t kRegisterAddressLength = 2;

// Sensor state registers of the module controller.
constexpr uint16_t kThroughPut = 0x3108;
constexpr uint16_t kCurrentExposure = 0x312A;  // high word; low word at 0x312C
constexpr uint16_t kCurrentGain = 0x312E;
constexpr uint16_t kWorkMode = 0x3176;
constexpr uint16_t kTimestamp = 0x3186;  // 8 bytes: seconds, then a 32-bit fraction
constexpr uint16_t kFrameCount = 0x318E;

constexpr uint16_t kTimestampResetBit = 0x0100;
constexpr uint16_t kFrameCountResetBit = 0x0200;

}  // namespace

ModuleController::ModuleController(OxOrvaneCamera& camera, uint8_t address)
    : camera(camera), address(address) {}

int ModuleController::ReadBytes(uint16_t reg, uint16_t count, uint8_t* out) {
  return camera.GenericI2CRead(address, kRegisterAddressLength, reg, count, out) == 0 ? 0 : -1;
}

int ModuleController::ReadWord(uint16_t reg, uint16_t& value) {
  std::array<uint8_t, 2> bytes{};
  if (ReadBytes(reg, bytes.size(), bytes.data()) != 0) return -1;
  value = ox::LoadBig16(bytes.data());
  return 0;
}

int ModuleController::WriteWord(uint16_t reg, uint16_t value) {
  std::array<uint8_t, 2> bytes{};
  ox::StoreBig16(bytes.data(), value);
  return camera.GenericI2CWrite(address, kRegisterAddressLength, reg, bytes.size(), bytes.data()) ==
                 0
             ? 0
             : -1;
}

int ModuleController::ReadLong(uint16_t reg, uint32_t& value) {
  uint16_t high = 0;
  uint16_t low = 0;
  if (ReadWord(reg, high) != 0 || ReadWord(reg + 2, low) != 0) return -1;
  value = static_cast<uint32_t>(high) << 16 | low;
  return 0;
}

int ModuleController::WriteLong(uint16_t reg, uint32_t value) {
  const int high = WriteWord(reg, static_cast<uint16_t>(value >> 16));
  const int low = WriteWord(reg + 2, static_cast<uint16_t>(value & 0xFFFF));
  return high == 0 && low == 0 ? 0 : -1;
}

int ModuleController::ReadValue(uint32_t reg, ox::isp::ValueWidth width, uint32_t& raw) {
  const auto address = static_cast<uint16_t>(reg);
  if (width == ox::isp::ValueWidth::Bits32) return ReadLong(address, raw);
  uint16_t word = 0;
  if (ReadWord(address, word) != 0) return -1;
  raw = word;
  return 0;
}

int ModuleController::WriteValue(uint32_t reg, ox::isp::ValueWidth width, uint32_t raw) {
  const auto address = static_cast<uint16_t>(reg);
  if (width == ox::isp::ValueWidth::Bits32) return WriteLong(address, raw);
  return WriteWord(address, static_cast<uint16_t>(raw));
}

int ModuleController::SetBits(uint16_t reg, uint16_t bits) {
  uint16_t word = 0;
  if (ReadWord(reg, word) != 0) return -1;
  return WriteWord(reg, word | bits);
}

int ModuleController::GetCurrentGain(uint8_t& gain) {
  uint16_t word = 0;
  if (ReadWord(kCurrentGain, word) != 0) return -1;
  const auto low = static_cast<uint8_t>(word & 0xFF);
  gain = low == 0 ? 1 : low;
  return 0;
}

int ModuleController::GetCurrentExposure(uint32_t& exposure) {
  return ReadLong(kCurrentExposure, exposure);
}

int ModuleController::GetThroughPut(uint16_t& value) {
  return ReadWord(kThroughPut, value);
}

int ModuleController::SetThroughPut(uint16_t value) {
  return WriteWord(kThroughPut, value);
}

int ModuleController::GetSensorWorkMode(OX_SENSOR_MODE& mode) {
  uint16_t word = 0;
  if (ReadWord(kWorkMode, word) != 0) return -1;
  mode = (word >> 8) != 0 ? OX_SENSOR_MODE_ACTIVE : OX_SENSOR_MODE_STANDBY;
  return 0;
}

int ModuleController::GetTimestamp(float& seconds) {
  std::array<uint8_t, 8> bytes{};
  if (ReadBytes(kTimestamp, bytes.size(), bytes.data()) != 0) return -1;
  const auto whole = static_cast<int32_t>(ox::LoadBig32(bytes.data()));
  const uint32_t fraction = ox::LoadBig32(bytes.data() + 4);
  seconds = static_cast<float>(whole) + static_cast<float>(fraction) / 4294967296.0F;
  return 0;
}

int ModuleController::GetFrameCount(uint8_t& count) {
  uint16_t word = 0;
  if (ReadWord(kFrameCount, word) != 0) return -1;
  count = static_cast<uint8_t>(word >> 8);
  return 0;
}

int ModuleController::RequireStreaming(OxCallSite site, const char* what) {
  OX_SENSOR_MODE mode = OX_SENSOR_MODE_STANDBY;
  if (GetSensorWorkMode(mode) != 0) return -1;
  if (mode == OX_SENSOR_MODE_ACTIVE) return 0;
  OX_ERROR_AT(site, "Fail to reset the {}. Camera is in standby mode.", what);
  return -1;
}

int ModuleController::ResetTimestamp() {
  if (RequireStreaming(OX_CALL_SITE, "Timestamp") != 0) return -1;
  return SetBits(kTimestampControl, kTimestampResetBit);
}

int ModuleController::ResetFrameCount(uint16_t frameCountResetRegister) {
  if (RequireStreaming(OX_CALL_SITE, "Frame Count") != 0) return -1;
  return SetBits(frameCountResetRegister, kFrameCountResetBit);
}
